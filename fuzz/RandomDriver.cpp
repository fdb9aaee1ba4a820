// A plain randomised driver for the fuzz targets where libFuzzer is not available. It
// takes the same arguments as libFuzzer (-runs=N, -seed=S, corpus folders or files): it
// runs every seed as it is, then mutated copies of them (bits flipped, bytes of the
// formats' own delimiters put in, runs inserted, cut or repeated) until N inputs have
// run. A crash or a sanitizer report ends it with a failure, as it does libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void addSeed(const std::filesystem::path& path, std::vector<Bytes>& seeds)
{
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void mutate(Bytes& b, std::mt19937_64& rng)
{
    // Bytes that mean something to the readers: quotes, line ends, commas, blanks, the
    // byte-order mark, the Windows-1252 range that differs from Latin-1, UTF-8 lead bytes.
    static const uint8_t interesting[] = {'"',  '\r', '\n', ',',  ' ',  '\t', '~',  0x00, 0xEF, 0xBB,
                                          0xBF, 0x80, 0x81, 0x9D, 0x9F, 0xA0, 0xC3, 0xE2, 0xF0, 0xFF};
    const auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int steps = 1 + int(rng() % 8);
    for (int i = 0; i < steps; ++i) {
        switch (rng() % 7) {
        case 0:
            if (!b.empty())
                b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty())
                b[pick(b.size())] = interesting[pick(sizeof interesting)];
            break;
        case 2:
            b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), interesting[pick(sizeof interesting)]);
            break;
        case 3: {
            const size_t at = pick(b.size() + 1);
            Bytes run(1 + pick(64));
            for (uint8_t& c : run)
                c = uint8_t(rng());
            b.insert(b.begin() + std::ptrdiff_t(at), run.begin(), run.end());
            break;
        }
        case 4:
            if (!b.empty()) {
                const size_t at = pick(b.size());
                b.erase(b.begin() + std::ptrdiff_t(at),
                        b.begin() + std::ptrdiff_t(at + 1 + pick(b.size() - at)));
            }
            break;
        case 5:
            if (!b.empty() && b.size() < 32768) {
                const size_t at = pick(b.size());
                const size_t len = 1 + pick(b.size() - at);
                const Bytes run(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + len));
                b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), run.begin(), run.end());
            }
            break;
        default:
            b.resize(pick(b.size() + 1));
            break;
        }
    }
    if (b.size() > 65536)
        b.resize(65536);
}

} // namespace

int main(int argc, char** argv)
{
    long long runs = 1000;
    unsigned long long seed = 1;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) {
            runs = std::atoll(arg.c_str() + 6);
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        } else if (arg.rfind("-", 0) == 0) {
            continue; // other libFuzzer options mean nothing here
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file())
                    addSeed(entry.path(), seeds);
            }
        } else {
            addSeed(arg, seeds);
        }
    }
    if (seeds.empty())
        seeds.emplace_back();
    std::mt19937_64 rng(seed);
    long long done = 0;
    for (const Bytes& s : seeds) {
        if (done >= runs)
            break;
        LLVMFuzzerTestOneInput(s.data(), s.size());
        ++done;
    }
    while (done < runs) {
        Bytes input = seeds[size_t(rng() % seeds.size())];
        mutate(input, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++done;
    }
    std::printf("randomised driver: %lld inputs ran (%zu seeds, seed %llu)\n", done, seeds.size(), seed);
    return 0;
}
