#include "platform/wayland/shm_pixels.h"

#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::platform::wayland {
namespace {

// A 3x2 buffer whose pixel (x, y) is red x*40+1, green y*40+2, blue 7, in the given byte
// order, with 4 bytes of padding after each row.
struct Buffer {
    static constexpr int kW = 3, kH = 2, kStride = kW * 4 + 4;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStride * kH, 0xEE);

    explicit Buffer(ByteOrder order) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t* p = bytes.data() + y * kStride + x * 4;
                const std::uint8_t r = std::uint8_t(x * 40 + 1), g = std::uint8_t(y * 40 + 2), b = 7;
                if (order == ByteOrder::Bgrx) {
                    p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
                } else {
                    p[0] = r, p[1] = g, p[2] = b, p[3] = 0;
                }
            }
    }
    ShmFrame frame(ByteOrder order, int transform = 0, bool yInverted = false) const {
        return {bytes.data(), kW, kH, kStride, order, yInverted, transform};
    }
};

RgbaImage blank(int w, int h) {
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(std::size_t(w) * h * 4, 0);
    return image;
}

// The (x, y) buffer pixel's red and green, as the fixture made them.
std::pair<int, int> at(const RgbaImage& image, int u, int v) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(v) * image.width + u) * 4;
    EXPECT_EQ(p[2], 7) << "blue at " << u << "," << v;
    EXPECT_EQ(p[3], 255) << "alpha at " << u << "," << v;
    return {(p[0] - 1) / 40, (p[1] - 2) / 40};
}

TEST(ShmFormats, ReadsTheFourByteOrdersItKnows) {
    ByteOrder order;
    ASSERT_TRUE(byteOrderOf(WL_SHM_FORMAT_XRGB8888, order));
    EXPECT_EQ(order, ByteOrder::Bgrx);
    ASSERT_TRUE(byteOrderOf(WL_SHM_FORMAT_ARGB8888, order));
    EXPECT_EQ(order, ByteOrder::Bgrx);
    ASSERT_TRUE(byteOrderOf(WL_SHM_FORMAT_XBGR8888, order));
    EXPECT_EQ(order, ByteOrder::Rgbx);
    ASSERT_TRUE(byteOrderOf(WL_SHM_FORMAT_ABGR8888, order));
    EXPECT_EQ(order, ByteOrder::Rgbx);
    EXPECT_FALSE(byteOrderOf(WL_SHM_FORMAT_RGB565, order));
    EXPECT_FALSE(byteOrderOf(WL_SHM_FORMAT_XRGB2101010, order));
}

TEST(PlaceFrame, CopiesEveryPixelInBothByteOrdersWithOpaqueAlpha) {
    for (ByteOrder order : {ByteOrder::Bgrx, ByteOrder::Rgbx}) {
        const Buffer buffer(order);
        RgbaImage image = blank(3, 2);
        ASSERT_TRUE(placeFrame(buffer.frame(order), {10, 20, 13, 22}, {10, 20, 13, 22}, image));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(at(image, x, y), std::make_pair(x, y));
    }
}

TEST(PlaceFrame, WritesOnlyThePartInsideTheTarget) {
    const Buffer buffer(ByteOrder::Bgrx);
    // The output stands at (100, 0); the target starts one pixel into it and runs past its end.
    RgbaImage image = blank(4, 2);
    ASSERT_TRUE(placeFrame(buffer.frame(ByteOrder::Bgrx), {100, 0, 103, 2}, {101, 0, 105, 2}, image));
    EXPECT_EQ(at(image, 0, 0), std::make_pair(1, 0));
    EXPECT_EQ(at(image, 1, 1), std::make_pair(2, 1));
    // Beyond the output: untouched.
    EXPECT_EQ(image.pixels[(0 * 4 + 2) * 4 + 3], 0);
    EXPECT_EQ(image.pixels[(1 * 4 + 3) * 4 + 3], 0);
}

TEST(PlaceFrame, RowsBottomToTopAreTurnedUpright) {
    const Buffer buffer(ByteOrder::Rgbx);
    RgbaImage image = blank(3, 2);
    ASSERT_TRUE(placeFrame(buffer.frame(ByteOrder::Rgbx, 0, true), {0, 0, 3, 2}, {0, 0, 3, 2}, image));
    EXPECT_EQ(at(image, 0, 0), std::make_pair(0, 1));
    EXPECT_EQ(at(image, 2, 1), std::make_pair(2, 0));
}

// Where each buffer pixel shows on the seen output, for every transform: the seen picture
// is the buffer turned back by the transform (the directions as sway's own screenshots show
// them).
struct TransformCase {
    int transform;
    int seenW, seenH;
    // The buffer pixel seen at the seen picture's top-left and top-right corners.
    std::pair<int, int> topLeft, topRight;
};

class Transforms : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transforms, SeenCornersComeFromTheRightBufferPixels) {
    const TransformCase c = GetParam();
    const Buffer buffer(ByteOrder::Bgrx);
    RgbaImage image = blank(c.seenW, c.seenH);
    ASSERT_TRUE(placeFrame(buffer.frame(ByteOrder::Bgrx, c.transform), {0, 0, c.seenW, c.seenH},
                           {0, 0, c.seenW, c.seenH}, image));
    EXPECT_EQ(at(image, 0, 0), c.topLeft) << "transform " << c.transform;
    EXPECT_EQ(at(image, c.seenW - 1, 0), c.topRight) << "transform " << c.transform;
}

INSTANTIATE_TEST_SUITE_P(All, Transforms,
                         ::testing::Values(TransformCase{WL_OUTPUT_TRANSFORM_NORMAL, 3, 2, {0, 0}, {2, 0}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_90, 2, 3, {0, 1}, {0, 0}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_180, 3, 2, {2, 1}, {0, 1}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_270, 2, 3, {2, 0}, {2, 1}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_FLIPPED, 3, 2, {2, 0}, {0, 0}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_FLIPPED_90, 2, 3, {0, 0}, {0, 1}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_FLIPPED_180, 3, 2, {0, 1}, {2, 1}},
                                           TransformCase{WL_OUTPUT_TRANSFORM_FLIPPED_270, 2, 3, {2, 1}, {2, 0}}),
                         [](const ::testing::TestParamInfo<TransformCase>& info) {
                             return "transform" + std::to_string(info.param.transform);
                         });

TEST(PlaceFrame, RefusesAFrameThatDoesNotFitWhereTheOutputStands) {
    const Buffer buffer(ByteOrder::Bgrx);
    RgbaImage image = blank(3, 2);
    // The output changed mode between listing and copying: the frame is not its size.
    EXPECT_FALSE(placeFrame(buffer.frame(ByteOrder::Bgrx), {0, 0, 4, 2}, {0, 0, 3, 2}, image));
    // Quarter-turned, the seen size is the buffer's the other way round.
    EXPECT_FALSE(placeFrame(buffer.frame(ByteOrder::Bgrx, WL_OUTPUT_TRANSFORM_90), {0, 0, 3, 2}, {0, 0, 3, 2}, image));
    // A stride shorter than a row would read past each row.
    ShmFrame tight = buffer.frame(ByteOrder::Bgrx);
    tight.stride = 8;
    EXPECT_FALSE(placeFrame(tight, {0, 0, 3, 2}, {0, 0, 3, 2}, image));
    // An image that is not the target's size.
    RgbaImage small = blank(2, 2);
    EXPECT_FALSE(placeFrame(buffer.frame(ByteOrder::Bgrx), {0, 0, 3, 2}, {0, 0, 3, 2}, small));
}

}  // namespace
}  // namespace quorvane::platform::wayland
