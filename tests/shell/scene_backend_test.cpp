// Which renderer composes the web view: Qt Quick's software renderer wherever OpenGL draws on
// the CPU or is missing, Qt's default with a real GPU, and always the user's own choice.
#include "shell/scene_backend.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(SceneBackend, SoftwareRasterisersAreRecognised) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSoftwareRasteriser(QString::fromLatin1(c.renderer)), c.software) << c.renderer;
}

TEST(SceneBackend, ChoiceFollowsTheRendererUnlessTheUserChose) {
    struct Case {
        bool userChose;
        std::optional<QString> renderer;
        SceneBackend expected;
    };
    const Case cases[] = {
        {false, QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), SceneBackend::Software},
        {false, std::nullopt, SceneBackend::Software},  // no OpenGL at all
        {false, QStringLiteral("Mesa Intel(R) UHD Graphics 620"), SceneBackend::QtDefault},
        {true, QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), SceneBackend::QtDefault},
        {true, std::nullopt, SceneBackend::QtDefault},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseSceneBackend(c.userChose, c.renderer), c.expected) << c.renderer.value_or(QStringLiteral("<none>")).toStdString();
}
