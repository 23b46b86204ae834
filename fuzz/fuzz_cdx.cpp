// libFuzzer target: opens a compound index made of the input bytes and uses every tag of it.
// Only xbase::Error may come out; anything else (a crash, a hang, another exception) is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "xbase/Cdx.h"
#include "xbase/Error.h"

namespace {

const std::string& scratchPath() {
    static const std::string path = "/tmp/fuzz_cdx_" + std::to_string(getpid()) + ".cdx";
    return path;
}

void writeInput(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void walkTag(xbase::CdxFile& f, int n) {
    xbase::CdxCursor c = f.cursor(n);
    int steps = 0;
    for (bool ok = c.first(); ok && steps < 100000; ok = c.next()) ++steps;
    steps = 0;
    for (bool ok = c.last(); ok && steps < 100000; ok = c.prev()) ++steps;
    for (const char* key : {"", "A", "K1", "ZZZZZZZZ", "\x80\x00\x00\x00"}) c.seek(key, true);
}

void useIndex(std::uint8_t mode) {
    xbase::CdxFile f;
    const bool writable = (mode & 1) != 0;
    f.open(scratchPath(), writable);
    for (int n = 1; n <= f.tagCount(); ++n) {
        if (mode & 2) f.setKeyKind(n, xbase::CdxKeyKind::Binary);
        walkTag(f, n);
        if (writable) {
            for (std::uint32_t r = 1; r <= 200; ++r)
                f.insert(n, "F" + std::to_string(r * 7 % 50), r);
            for (std::uint32_t r = 1; r <= 200; r += 2)
                f.remove(n, "F" + std::to_string(r * 7 % 50), r);
            f.flush();
            walkTag(f, n);
        }
    }
    f.verify();
    f.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    writeInput(data + 1, size - 1);
    try {
        useIndex(data[0]);
    } catch (const xbase::Error&) {
        // Damaged input reported as such: the expected outcome.
    }
    return 0;
}
