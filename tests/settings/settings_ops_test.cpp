#include "app/app.h"
#include "app/operations.h"
#include "platform/desktop.h"
#include "settings/settings_store.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvane;

namespace {

const Operation* find(const OperationTable& table, const char* name) {
    auto it = std::find_if(table.begin(), table.end(), [&](const Operation& op) { return op.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// The page reaches the settings file only through these two operations; payloads the store
// refuses come back as the rejection text and write nothing.
TEST(SettingsOperations, AreBoundAndRefuseBadPayloadsWithTheirTexts) {
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    const Operation* load = find(table, "LoadSettingsJSON");
    const Operation* save = find(table, "SaveSettingsJSON");
    ASSERT_NE(load, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(load->arity, 0);
    EXPECT_EQ(save->arity, 1);

    const QString path = settings::appSettingsPath();
    ASSERT_FALSE(QFileInfo::exists(path)) << "a stray settings file beside the test: " << path.toStdString();
    for (const auto& [payload, want] : {std::pair{"", "empty settings payload"},
                                        std::pair{"[1]", "invalid settings JSON: expected a JSON object, found an array"}}) {
        auto r = save->invoke(QJsonArray{QString::fromLatin1(payload)});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text().toStdString(), want);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    auto loaded = load->invoke(QJsonArray{});
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().toJson().toString().toStdString(), "");
}

}  // namespace
