// GNOME's keyboard settings through the real GSettings code, over schemas compiled here from
// a small copy of the settings daemon's and a keyfile backend in a temporary folder (GNOME's
// own dconf is the GNOME rig's to test): when the entry is offered, what a write leaves in the
// list and the entries, and what a store that keeps nothing or a locked list answers.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>  // first: GIO's headers name struct members `signals`, which Qt's define away
#include <gio/gsettingsbackend.h>

#include "platform/global_hotkey.h"
#include "platform/gnome/custom_keybinding.h"
#include "platform/gnome/gnome_desktop_shortcut.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::platform::gnome {
namespace {

// The daemon's two schemas with just the keys the program touches; `list` and `entry` are the
// bodies of the list's and the entry's schema, so a case can leave a key out or change it.
QString schemaText(const QString& list, const QString& entry, const QString& entryAttributes = {}) {
    return QStringLiteral(R"(<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">%1</schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding"%3>%2</schema>
</schemalist>)")
        .arg(list, entry, entryAttributes);
}

const QString kList = QStringLiteral(R"(<key name="custom-keybindings" type="as"><default>[]</default></key>)");
const QString kName = QStringLiteral(R"(<key name="name" type="s"><default>''</default></key>)");
const QString kCommand = QStringLiteral(R"(<key name="command" type="s"><default>''</default></key>)");
const QString kBinding = QStringLiteral(R"(<key name="binding" type="s"><default>''</default></key>)");
const QString kDaemonSchemas = schemaText(kList, kName + kCommand + kBinding);

const QString kCustom0 = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString kOwn = QLatin1String(kOwnEntryPath);

struct SourceUnref {
    void operator()(GSettingsSchemaSource* s) const { g_settings_schema_source_unref(s); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
using SourcePtr = std::unique_ptr<GSettingsSchemaSource, SourceUnref>;
using BackendPtr = std::unique_ptr<GSettingsBackend, ObjectUnref>;
using SettingsPtr = std::unique_ptr<GSettings, ObjectUnref>;

/// `text` compiled by glib-compile-schemas into a folder of `dir`, as a schema source.
SourcePtr compiledSchemas(const QTemporaryDir& dir, const QString& text) {
    static int made = 0;
    const QString folder = dir.filePath(QStringLiteral("schemas-%1").arg(++made));
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/test.gschema.xml"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    QProcess compiler;
    compiler.start(QStringLiteral(GLIB_COMPILE_SCHEMAS), {folder});
    EXPECT_TRUE(compiler.waitForFinished(30000));
    EXPECT_EQ(compiler.exitCode(), 0) << compiler.readAllStandardError().toStdString();
    GError* error = nullptr;
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(QFile::encodeName(folder).constData(), nullptr, TRUE, &error);
    EXPECT_NE(source, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    return SourcePtr(source);
}

TEST(GnomeDesktopShortcutOffer, OnlyOnGnomeWithTheDaemonsKeysAsWritten) {
    struct Case {
        const char* name;
        const char* desktop;
        QString schemas;
        bool offered;
    };
    const Case cases[] = {
        {"GNOME with the daemon's schemas", "GNOME", kDaemonSchemas, true},
        {"Ubuntu's GNOME", "ubuntu:GNOME", kDaemonSchemas, true},
        {"another desktop with the same schemas", "KDE", kDaemonSchemas, false},
        {"no list key", "GNOME", schemaText(QString(), kName + kCommand + kBinding), false},
        {"a list of another type", "GNOME",
         schemaText(QStringLiteral(R"(<key name="custom-keybindings" type="s"><default>''</default></key>)"),
                    kName + kCommand + kBinding),
         false},
        {"an entry without its binding", "GNOME", schemaText(kList, kName + kCommand), false},
        {"an entry bound to a path of its own", "GNOME",
         schemaText(kList, kName + kCommand + kBinding,
                    QStringLiteral(R"( path="/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/fixed/")")),
         false},
        {"neither schema", "GNOME",
         QStringLiteral(R"(<schemalist><schema id="org.example.other" path="/org/example/other/">)"
                        R"(<key name="k" type="b"><default>false</default></key></schema></schemalist>)"),
         false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourcePtr schemas = compiledSchemas(dir, c.schemas);
        ASSERT_TRUE(schemas);
        const BackendPtr backend(g_memory_settings_backend_new());
        const std::unique_ptr<DesktopShortcut> shortcut =
            makeGnomeDesktopShortcut(QString::fromUtf8(c.desktop), {schemas.get(), backend.get()});
        EXPECT_EQ(shortcut->offered(), c.offered);
        if (!c.offered) {
            // Nothing to read, nothing removed, and a write says why it cannot be.
            const Result<bool> present = shortcut->present();
            ASSERT_TRUE(present.ok());
            EXPECT_FALSE(*present);
            EXPECT_TRUE(shortcut->remove().ok());
            const Status put = shortcut->put(QStringLiteral("quorvane --capture"), kHotkeyCtrl, 'S');
            ASSERT_FALSE(put.ok());
            EXPECT_EQ(put.error().text(), "настройки клавиатуры этого рабочего стола не принимают сочетаний программы");
        }
    }
}

/// The daemon's schemas over a keyfile in a temporary folder, a foreign entry already in it,
/// and readers of the list and the entries that go around the code under test.
class GnomeDesktopShortcutStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        schemas_ = compiledSchemas(dir_, kDaemonSchemas);
        ASSERT_TRUE(schemas_);
        useBackend(BackendPtr(g_keyfile_settings_backend_new(QFile::encodeName(dir_.filePath("keyfile")).constData(),
                                                              "/", nullptr)));
        setEntry(kCustom0, terminal_);
        const QByteArray custom0 = kCustom0.toUtf8();
        const gchar* const listed[] = {custom0.constData(), nullptr};
        ASSERT_TRUE(g_settings_set_strv(list().get(), kEntryListKey, listed));
    }

    void useBackend(BackendPtr backend) {
        backend_ = std::move(backend);
        shortcut_ = makeGnomeDesktopShortcut(QStringLiteral("GNOME"), {schemas_.get(), backend_.get()});
    }

    SettingsPtr open(const char* schema, const char* path) const {
        GSettingsSchema* found = g_settings_schema_source_lookup(schemas_.get(), schema, FALSE);
        SettingsPtr settings(g_settings_new_full(found, backend_.get(), path));
        g_settings_schema_unref(found);
        return settings;
    }
    SettingsPtr list() const { return open(kMediaKeysSchema, nullptr); }

    QStringList paths() const {
        gchar** values = g_settings_get_strv(list().get(), kEntryListKey);
        QStringList out;
        for (gchar** v = values; *v; ++v) out.append(QString::fromUtf8(*v));
        g_strfreev(values);
        return out;
    }

    struct Entry {
        std::string name, command, binding;
        bool operator==(const Entry&) const = default;
    };
    friend void PrintTo(const Entry& e, std::ostream* os) { *os << e.name << " | " << e.command << " | " << e.binding; }

    Entry entry(const QString& path) const {
        const SettingsPtr s = open(kEntrySchema, path.toUtf8().constData());
        auto get = [&](const char* key) {
            gchar* v = g_settings_get_string(s.get(), key);
            std::string out = v;
            g_free(v);
            return out;
        };
        return {get("name"), get("command"), get("binding")};
    }

    /// Whether the entry at `path` holds any value of its own (not the schema's defaults).
    bool entryStored(const QString& path) const {
        const SettingsPtr s = open(kEntrySchema, path.toUtf8().constData());
        for (const char* key : {"name", "command", "binding"}) {
            if (GVariant* v = g_settings_get_user_value(s.get(), key)) {
                g_variant_unref(v);
                return true;
            }
        }
        return false;
    }

    void setEntry(const QString& path, const Entry& e) {
        const SettingsPtr s = open(kEntrySchema, path.toUtf8().constData());
        g_settings_set_string(s.get(), "name", e.name.c_str());
        g_settings_set_string(s.get(), "command", e.command.c_str());
        g_settings_set_string(s.get(), "binding", e.binding.c_str());
    }

    QTemporaryDir dir_;
    SourcePtr schemas_;
    BackendPtr backend_;
    std::unique_ptr<DesktopShortcut> shortcut_;
    const Entry terminal_{"Terminal", "gnome-terminal", "<Super>t"};
};

// On, a new combination, off: each step changes the program's entry and its place in the list
// and nothing else; a second removal finds nothing to do.
TEST_F(GnomeDesktopShortcutStore, WritesRebindsAndRemovesOnlyItsOwnEntry) {
    ASSERT_TRUE(shortcut_->offered());
    const QString command = QStringLiteral("'/opt/My Apps/quorvane' --capture");
    struct Step {
        const char* name;
        bool on;
        unsigned modifiers;
        int keyCode;
        QStringList paths;
        Entry own;
    };
    const Step steps[] = {
        {"on", true, kHotkeyCtrl | kHotkeyShift, 'S', {kCustom0, kOwn}, {"Quorvane", command.toStdString(), "<Control><Shift>s"}},
        {"another combination", true, kHotkeyAlt, 0x78, {kCustom0, kOwn}, {"Quorvane", command.toStdString(), "<Alt>F9"}},
        {"off", false, 0, 0, {kCustom0}, {"", "", ""}},
        {"off again", false, 0, 0, {kCustom0}, {"", "", ""}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Status done = s.on ? shortcut_->put(command, s.modifiers, s.keyCode) : shortcut_->remove();
        ASSERT_TRUE(done.ok()) << done.error().text().toStdString();
        EXPECT_EQ(paths(), s.paths);
        EXPECT_EQ(entry(kOwn), s.own);
        EXPECT_EQ(entryStored(kOwn), s.on) << "off leaves nothing of the entry stored";
        EXPECT_EQ(entry(kCustom0), terminal_);
        const Result<bool> present = shortcut_->present();
        ASSERT_TRUE(present.ok());
        EXPECT_EQ(*present, s.on);
    }
}

TEST_F(GnomeDesktopShortcutStore, AStoreThatKeepsNothingIsRefusedWithTheReason) {
    useBackend(BackendPtr(g_memory_settings_backend_new()));
    ASSERT_TRUE(shortcut_->offered());
    const QString reason = QStringLiteral("GIO хранит настройки только в памяти программы, и GNOME их не видит: "
                                          "нет модуля dconf для GIO (пакет dconf-gsettings-backend)");
    const Result<bool> present = shortcut_->present();
    ASSERT_FALSE(present.ok());
    EXPECT_EQ(present.error().text(), reason);
    const Status put = shortcut_->put(QStringLiteral("quorvane --capture"), kHotkeyCtrl, 'S');
    ASSERT_FALSE(put.ok());
    EXPECT_EQ(put.error().text(), reason);
    const Status removed = shortcut_->remove();
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().text(), reason);
}

// A keyfile rooted at the entries' folder refuses the list, as a lock of the administrator's
// would: the refusal names the key, and no half-written entry is left behind.
TEST_F(GnomeDesktopShortcutStore, ALockedListIsRefusedBeforeAnythingIsWritten) {
    useBackend(BackendPtr(g_keyfile_settings_backend_new(QFile::encodeName(dir_.filePath("locked")).constData(),
                                                         "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/",
                                                         nullptr)));
    ASSERT_TRUE(shortcut_->offered());
    const QString reason = QStringLiteral("настройка custom-keybindings (org.gnome.settings-daemon.plugins.media-keys) "
                                          "закрыта для изменений");
    const Status put = shortcut_->put(QStringLiteral("quorvane --capture"), kHotkeyCtrl, 'S');
    ASSERT_FALSE(put.ok());
    EXPECT_EQ(put.error().text(), reason);
    EXPECT_FALSE(entryStored(kOwn));
    const Status removed = shortcut_->remove();
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().text(), reason);
}

}  // namespace
}  // namespace quorvane::platform::gnome
