// The benchmarks' main: Google Benchmark's own, except for one line of the run's header.
//
// Debian builds the benchmark library with CMake's build type "None": optimised (-O2) but without
// NDEBUG, so the library calls itself a debug build and every run starts with "Library was built
// as DEBUG", whatever our own build. What the timings depend on is the code measured, built with
// this file's flags: the library's line is left out and a warning of our own says when that code
// is built without optimisation or with assertions.
#include <benchmark/benchmark.h>

#include <iostream>
#include <streambuf>
#include <string>

namespace {

const char kLibraryDebugLine[] = "***WARNING*** Library was built as DEBUG. Timings may be affected.";

// Passes a stream on line by line, leaving out the library's build line.
class KvDropLibraryBuildLine : public std::streambuf {
public:
    explicit KvDropLibraryBuildLine(std::streambuf* target) : m_target(target) {}
    ~KvDropLibraryBuildLine() override { Pass(); }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        m_line += traits_type::to_char_type(c);
        if (c == '\n' && !Pass())
            return traits_type::eof();
        return c;
    }
    int sync() override { return Pass() && m_target->pubsync() == 0 ? 0 : -1; }

private:
    // Hands the line so far on (a whole line only when it is not the library's) and empties it.
    bool Pass()
    {
        const bool whole = !m_line.empty() && m_line.back() == '\n';
        bool passed = true;
        if (!(whole && m_line.compare(0, m_line.size() - 1, kLibraryDebugLine) == 0))
            passed = m_target->sputn(m_line.data(), (std::streamsize)m_line.size()) == (std::streamsize)m_line.size();
        m_line.clear();
        return passed;
    }

    std::streambuf* m_target;
    std::string m_line;
};

constexpr bool kBuiltForMeasuring =
#if defined(__OPTIMIZE__) && defined(NDEBUG)
    true;
#else
    false;
#endif

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!kBuiltForMeasuring)
        std::cerr << "***WARNING*** The benchmarks were built without optimisation or with assertions "
                     "(not a release build). Timings may be affected.\n";
    std::streambuf* const stderrBuffer = std::cerr.rdbuf();
    {
        KvDropLibraryBuildLine filter(stderrBuffer);
        std::cerr.rdbuf(&filter);
        benchmark::RunSpecifiedBenchmarks();
        std::cerr.flush();
        std::cerr.rdbuf(stderrBuffer);
    }
    benchmark::Shutdown();
    return 0;
}
