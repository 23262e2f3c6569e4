// The program's entry in GNOME's keyboard settings, read and written in the program itself
// through GIO's GSettings, the library GNOME's own settings and the `gsettings` tool use.
//
// Why the library rather than the `gsettings` tool through QProcess: the values travel typed
// (a list of strings, strings) instead of as GVariant text, which would have to be quoted on
// the way in (the command holds a shell's quotes) and parsed on the way out; a missing schema
// is found by a look-up that starts nothing (g_settings_schema_source_lookup; g_settings_new
// would abort on it); a key the administrator locked shows as not writable before anything is
// written, so a locked list never leaves a half-written entry behind; one toggle is a few
// calls, not six processes; and nothing but the library has to be installed. Neither way
// hears directly of dconf refusing a write: dconf commits after the call returns and only
// logs a refusal. So every write is synced and read back, and a value that did not stay is
// reported as such.
#include <gio/gio.h>  // first: GIO's headers name struct members `signals`, which Qt's define away

#include "platform/gnome/gnome_desktop_shortcut.h"

#include "platform/gnome/custom_keybinding.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvane::platform::gnome {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using SettingsPtr = std::unique_ptr<GSettings, ObjectUnref>;
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

constexpr const char* kEntryKeys[] = {"name", "command", "binding"};

bool hasKeyOfType(GSettingsSchema* schema, const char* key, const GVariantType* type) {
    if (!g_settings_schema_has_key(schema, key)) return false;
    GSettingsSchemaKey* found = g_settings_schema_get_key(schema, key);
    const bool same = g_variant_type_equal(g_settings_schema_key_get_value_type(found), type);
    g_settings_schema_key_unref(found);
    return same;
}

QStringList stringsOf(GSettings* settings, const char* key) {
    gchar** values = g_settings_get_strv(settings, key);
    QStringList out;
    for (gchar** v = values; v && *v; ++v) out.append(QString::fromUtf8(*v));
    g_strfreev(values);
    return out;
}

bool setStrings(GSettings* settings, const char* key, const QStringList& values) {
    std::vector<QByteArray> bytes;
    bytes.reserve(values.size());
    std::vector<const gchar*> array;
    for (const QString& v : values) array.push_back(bytes.emplace_back(v.toUtf8()).constData());
    array.push_back(nullptr);
    return g_settings_set_strv(settings, key, array.data());
}

QString stringOf(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    QString out = QString::fromUtf8(value);
    g_free(value);
    return out;
}

Error lockedError(const char* schema, const char* key) {
    return Error(QStringLiteral("настройка %1 (%2) закрыта для изменений").arg(QLatin1String(key), QLatin1String(schema)));
}

// GIO falls back to keeping settings in the program's memory where its dconf module is
// missing (a bundle without it, say): what is written there never reaches GNOME, and what is
// read is only the schema's default.
std::optional<Error> unstoredError(GSettings* settings) {
    GSettingsBackend* backend = nullptr;
    g_object_get(settings, "backend", &backend, nullptr);
    const char* type = backend ? G_OBJECT_TYPE_NAME(backend) : "";
    const bool keeps = backend && std::strcmp(type, "GMemorySettingsBackend") != 0 &&
                       std::strcmp(type, "GNullSettingsBackend") != 0;
    if (backend) g_object_unref(backend);
    if (keeps) return std::nullopt;
    return Error(QStringLiteral("GIO хранит настройки только в памяти программы, и GNOME их не видит: "
                                "нет модуля dconf для GIO (пакет dconf-gsettings-backend)"));
}

Error unkeptError() {
    return Error(QStringLiteral("dconf не сохранил изменение (его причина — в журнале программы)"));
}

class GnomeDesktopShortcut final : public DesktopShortcut {
public:
    GnomeDesktopShortcut(QString currentDesktop, SettingsStore store) : desktop_(std::move(currentDesktop)), store_(store) {
        if (store_.schemas) g_settings_schema_source_ref(store_.schemas);
        if (store_.backend) g_object_ref(store_.backend);
    }
    ~GnomeDesktopShortcut() override {
        if (store_.schemas) g_settings_schema_source_unref(store_.schemas);
        if (store_.backend) g_object_unref(store_.backend);
    }
    GnomeDesktopShortcut(const GnomeDesktopShortcut&) = delete;
    GnomeDesktopShortcut& operator=(const GnomeDesktopShortcut&) = delete;

    bool offered() override {
        std::lock_guard lock(mutex_);
        return probed();
    }

    Result<bool> present() override {
        std::lock_guard lock(mutex_);
        if (!probed()) return false;
        const SettingsPtr list = open(listSchema_.get(), nullptr);
        if (std::optional<Error> e = unstoredError(list.get())) return *e;
        return stringsOf(list.get(), kEntryListKey).contains(QLatin1String(kOwnEntryPath));
    }

    Status put(const QString& command, unsigned modifiers, int keyCode) override {
        std::lock_guard lock(mutex_);
        if (!probed()) return notOfferedError();
        const std::optional<QString> binding = gnomeAccelerator(modifiers, keyCode);
        if (!binding) return Error(QStringLiteral("у клавиши с кодом %1 нет имени в GNOME").arg(keyCode));
        const SettingsPtr list = open(listSchema_.get(), nullptr);
        const SettingsPtr entry = open(entrySchema_.get(), kOwnEntryPath);
        if (std::optional<Error> e = unstoredError(list.get())) return *e;
        if (Status writable = allWritable(list.get(), entry.get()); !writable.ok()) return writable;

        // The entry first, the list after: the settings daemon never finds the program's path
        // listed without its command and combination.
        const QByteArray values[] = {QByteArray(kOwnEntryName), command.toUtf8(), binding->toUtf8()};
        for (size_t i = 0; i < std::size(kEntryKeys); ++i)
            if (!g_settings_set_string(entry.get(), kEntryKeys[i], values[i].constData()))
                return lockedError(kEntrySchema, kEntryKeys[i]);
        const QStringList paths = stringsOf(list.get(), kEntryListKey);
        const QStringList wanted = withEntry(paths, QLatin1String(kOwnEntryPath));
        if (wanted != paths && !setStrings(list.get(), kEntryListKey, wanted))
            return lockedError(kMediaKeysSchema, kEntryListKey);
        g_settings_sync();

        if (stringOf(entry.get(), "command") != command || stringOf(entry.get(), "binding") != *binding ||
            !stringsOf(list.get(), kEntryListKey).contains(QLatin1String(kOwnEntryPath)))
            return unkeptError();
        return {};
    }

    Status remove() override {
        std::lock_guard lock(mutex_);
        if (!probed()) return {};  // no entry of the program's can be there
        const SettingsPtr list = open(listSchema_.get(), nullptr);
        const SettingsPtr entry = open(entrySchema_.get(), kOwnEntryPath);
        if (std::optional<Error> e = unstoredError(list.get())) return *e;
        if (Status writable = allWritable(list.get(), entry.get()); !writable.ok()) return writable;

        // The list first, so the daemon lets go of the combination before its entry empties.
        const QStringList paths = stringsOf(list.get(), kEntryListKey);
        const QStringList wanted = withoutEntry(paths, QLatin1String(kOwnEntryPath));
        if (wanted != paths && !setStrings(list.get(), kEntryListKey, wanted))
            return lockedError(kMediaKeysSchema, kEntryListKey);
        // Back to the defaults, which dconf keeps as no value at all: nothing of the entry stays.
        for (const char* key : kEntryKeys) g_settings_reset(entry.get(), key);
        g_settings_sync();

        if (stringsOf(list.get(), kEntryListKey).contains(QLatin1String(kOwnEntryPath))) return unkeptError();
        return {};
    }

private:
    // Looks the two schemas up on the first call (under mutex_): where either is missing, lacks
    // a key written or has it of another type, or the entry's schema is bound to a path of its
    // own, the desktop offers nothing.
    bool probed() {
        if (!probeDone_) {
            probeDone_ = true;
            probe();
        }
        return listSchema_ && entrySchema_;
    }

    void probe() {
        if (!isGnomeDesktop(desktop_)) return;
        GSettingsSchemaSource* source = store_.schemas ? store_.schemas : g_settings_schema_source_get_default();
        if (!source) return;  // no schemas installed at all
        SchemaPtr list(g_settings_schema_source_lookup(source, kMediaKeysSchema, TRUE));
        SchemaPtr entry(g_settings_schema_source_lookup(source, kEntrySchema, TRUE));
        if (!list || !entry || !hasKeyOfType(list.get(), kEntryListKey, G_VARIANT_TYPE_STRING_ARRAY)) return;
        if (g_settings_schema_get_path(entry.get()) != nullptr) return;
        for (const char* key : kEntryKeys)
            if (!hasKeyOfType(entry.get(), key, G_VARIANT_TYPE_STRING)) return;
        listSchema_ = std::move(list);
        entrySchema_ = std::move(entry);
    }

    SettingsPtr open(GSettingsSchema* schema, const char* path) const {
        return SettingsPtr(g_settings_new_full(schema, store_.backend, path));
    }

    static Status allWritable(GSettings* list, GSettings* entry) {
        if (!g_settings_is_writable(list, kEntryListKey)) return lockedError(kMediaKeysSchema, kEntryListKey);
        for (const char* key : kEntryKeys)
            if (!g_settings_is_writable(entry, key)) return lockedError(kEntrySchema, key);
        return {};
    }

    static Error notOfferedError() {
        return Error(QStringLiteral("настройки клавиатуры этого рабочего стола не принимают сочетаний программы"));
    }

    const QString desktop_;
    const SettingsStore store_;
    // Guards the look-up, and makes each change one read-modify-write of the list within the
    // program (another program writing the list meanwhile is the desktop's own race).
    std::mutex mutex_;
    bool probeDone_ = false;
    SchemaPtr listSchema_;
    SchemaPtr entrySchema_;
};

}  // namespace

std::unique_ptr<DesktopShortcut> makeGnomeDesktopShortcut(const QString& currentDesktop, SettingsStore store) {
    return std::make_unique<GnomeDesktopShortcut>(currentDesktop, store);
}

}  // namespace quorvane::platform::gnome

namespace quorvane::platform {

// GNOME is the one desktop whose keyboard settings take an entry of the program's; elsewhere
// this one offers nothing, having found no GNOME in XDG_CURRENT_DESKTOP.
std::unique_ptr<DesktopShortcut> makeDesktopShortcut() {
    return gnome::makeGnomeDesktopShortcut(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

}  // namespace quorvane::platform
