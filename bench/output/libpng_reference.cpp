// libpng's default-level encoding of a picture file's pixels, the reference the output
// benchmark holds the program's copy and save against. Prints one line of JSON:
//   {"ms": <median>, "bytes": <size>, "width": w, "height": h}
//
//   libpng_reference FILE [--runs N]
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../support/libpng_reference.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: libpng_reference FILE [--runs N]\n");
        return 2;
    }
    int runs = 5;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> rgba(std::size_t(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rgba.data() + std::size_t(y) * image.width() * 4, image.constScanLine(y), std::size_t(image.width()) * 4);
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = quorvane::bench::libpngDefault(rgba.data(), image.width(), image.height()).size();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("{\"ms\": %.1f, \"bytes\": %zu, \"width\": %d, \"height\": %d}\n", ms[ms.size() / 2], bytes,
                image.width(), image.height());
    return 0;
}
