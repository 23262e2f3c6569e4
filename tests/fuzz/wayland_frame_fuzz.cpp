// What a Wayland compositor tells the program about its outputs and the frames it copies:
// output geometries (placed side by side in one picture) and a frame's size, stride, byte
// order, transform and row order. Whatever the numbers, the layout never puts two outputs over
// each other, each output is as large as its mode, and placing a frame reads only inside its
// buffer (the sanitizers watch) and, where it succeeds, writes opaque pixels only.
#include "fuzz_check.h"
#include "platform/wayland/output_layout.h"
#include "platform/wayland/shm_pixels.h"

#include <cstring>
#include <vector>

using namespace quorvane::platform;
using namespace quorvane::platform::wayland;

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::int32_t next() {
        std::int32_t v = 0;
        const std::size_t n = std::min(size, sizeof v);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    int small(int below) { return int(std::uint32_t(next()) % std::uint32_t(below)); }
};

bool apart(const ScreenRect& a, const ScreenRect& b) {
    return a.empty() || b.empty() || a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    // Up to four outputs, laid out by the compositor's numbers; they only count when they do
    // not overlap in logical units, as a compositor's outputs never do.
    std::vector<OutputGeometry> outputs(1 + in.small(4));
    for (OutputGeometry& o : outputs)
        o = {"OUT", in.next() % 8000, in.next() % 8000, in.next() % 9000, in.next() % 9000,
             in.next() % 17000, in.next() % 17000, in.small(9)};
    bool logicallyApart = true;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const OutputGeometry &a = outputs[i], &b = outputs[j];
            logicallyApart = logicallyApart && (a.logicalX + a.logicalWidth <= b.logicalX ||
                                                b.logicalX + b.logicalWidth <= a.logicalX ||
                                                a.logicalY + a.logicalHeight <= b.logicalY ||
                                                b.logicalY + b.logicalHeight <= a.logicalY);
        }
    const std::vector<ScreenRect> placed = physicalLayout(outputs);
    FUZZ_CHECK(placed.size() == outputs.size(), QStringLiteral("one rectangle per output"));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].empty()) continue;
        FUZZ_CHECK(placed[i].width() == physicalWidth(outputs[i]) && placed[i].height() == physicalHeight(outputs[i]),
                   QStringLiteral("output %1 is not its mode's size").arg(i));
        if (logicallyApart)
            for (std::size_t j = i + 1; j < placed.size(); ++j)
                FUZZ_CHECK(apart(placed[i], placed[j]), QStringLiteral("outputs %1 and %2 overlap").arg(i).arg(j));
    }

    // A small frame with the compositor's numbers for its layout, in a buffer exactly as large as
    // the stride and height say.
    ShmFrame frame;
    frame.width = in.small(40) - 4;
    frame.height = in.small(40) - 4;
    frame.stride = in.small(200) - 8;
    frame.order = in.small(2) ? ByteOrder::Bgrx : ByteOrder::Rgbx;
    frame.yInverted = in.small(2) != 0;
    frame.transform = in.small(10) - 1;
    std::vector<std::uint8_t> buffer(frame.stride > 0 && frame.height > 0 ? std::size_t(frame.stride) * frame.height : 0);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = std::uint8_t(i * 31);
    frame.data = buffer.empty() ? nullptr : buffer.data();
    const int px = in.small(80) - 40, py = in.small(80) - 40;
    const ScreenRect where{px, py, px + in.small(44) - 2, py + in.small(44) - 2};
    const int tx = in.small(80) - 40, ty = in.small(80) - 40;
    const ScreenRect target{tx, ty, tx + 1 + in.small(60), ty + 1 + in.small(60)};
    RgbaImage image;
    image.width = target.width();
    image.height = target.height();
    image.pixels.assign(std::size_t(image.width) * image.height * 4, 0);
    if (placeFrame(frame, where, target, image)) {
        for (std::size_t i = 3; i < image.pixels.size(); i += 4)
            FUZZ_CHECK(image.pixels[i] == 0 || image.pixels[i] == 255, QStringLiteral("a pixel that is not opaque"));
    }
    return 0;
}
