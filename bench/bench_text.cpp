// Bidi levels and visual order, and line breaking, beside FriBidi, ICU and
// libunibreak on the same inputs in the same run; prints our time over each
// peer's (below 1 means faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fribidi/fribidi.h>
#include <linebreak.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include "runtime/rt.h"
#include "zel/text/linebreak.h"
#include "zel/text/shape.h"

namespace {

// A mixed text of Hebrew, Arabic and Latin words, digits, punctuation and
// brackets, repeated to n code points.
std::vector<std::uint32_t> mixed_bidi(std::size_t n) {
    static const std::vector<std::vector<std::uint32_t>> words = {
        {0x5E9, 0x5DC, 0x5D5, 0x5DD}, // Hebrew
        {'t', 'e', 'x', 't'},
        {0x645, 0x631, 0x62D, 0x628, 0x627}, // Arabic
        {'1', '2', '3', '4'},
        {'(', 'a', 'b', ')'},
        {0x5D0, 0x5D1, ',', ' ', '4', '2'},
        {0x627, 0x644, 0x633, 0x644, 0x627, 0x645, 0x661, 0x662},
        {'L', 'a', 't', 'i', 'n', '.'},
        {'$', '5', '.', '0', '0'},
        {'[', 0x5D2, 0x5D3, ']'},
    };
    std::vector<std::uint32_t> out;
    for (std::size_t w = 0; out.size() < n; ++w) {
        for (std::uint32_t cp : words[(w * 7) % words.size()])
            out.push_back(cp);
        out.push_back(' ');
    }
    out.resize(n);
    return out;
}

// A long mixed text for line breaking: Latin prose, numbers, CJK, Arabic,
// Hebrew, emoji and punctuation (no regional indicators: libunibreak 1.1
// stops on them).
std::string mixed_lines() {
    static const char* parts[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "Prices rose by 12.5% to $1,299.00 (estimate); ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82",
        "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 ",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D-\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ",
        "emoji \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD and \xE2\x98\x95! ",
        "well-known\xE2\x80\x94"
        "dash, \"quoted\" text\n",
    };
    std::string s;
    for (std::size_t i = 0; s.size() < 64 * 1024; ++i)
        s += parts[(i * 3) % 7];
    return s;
}

const std::size_t kBidiSizes[] = {64, 4096};

struct BidiInput {
    std::vector<std::uint32_t> cps;
    icu::UnicodeString u16;
};

const BidiInput& bidi_input(std::size_t n) {
    static std::map<std::size_t, BidiInput> inputs;
    BidiInput& in = inputs[n];
    if (in.cps.empty()) {
        in.cps = mixed_bidi(n);
        for (std::uint32_t cp : in.cps)
            in.u16.append(UChar32(cp));
    }
    return in;
}

void BM_bidi_ours(benchmark::State& st) {
    const BidiInput& in = bidi_input(std::size_t(st.range(0)));
    shape::UnicodeTable* t = shape::unicode_table_create();
    auto* buf = static_cast<shape::BidiBuffers*>(rt::mem_alloc(sizeof(shape::BidiBuffers)));
    std::vector<std::uint8_t> line(in.cps.size());
    std::vector<std::uint32_t> map(in.cps.size());
    shape::BidiWork w;
    for (auto _ : st) {
        shape::bidi_work_bind(&w, t, in.cps.data(), in.cps.size(), buf);
        shape::bidi_resolve(&w, 0);
        shape::bidi_line_levels(&w, 0, in.cps.size(), line.data());
        shape::bidi_visual_order(line.data(), in.cps.size(), map.data());
        benchmark::DoNotOptimize(map.data());
    }
    rt::mem_free(buf, sizeof(shape::BidiBuffers));
    shape::unicode_table_free(t);
}

void BM_bidi_fribidi(benchmark::State& st) {
    const BidiInput& in = bidi_input(std::size_t(st.range(0)));
    int n = int(in.cps.size());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    std::vector<FriBidiStrIndex> map(n);
    const FriBidiChar* str = in.cps.data();
    for (auto _ : st) {
        fribidi_get_bidi_types(str, n, types.data());
        fribidi_get_bracket_types(str, n, types.data(), brackets.data());
        FriBidiParType dir = FRIBIDI_PAR_ON;
        FriBidiLevel max =
            fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data());
        benchmark::DoNotOptimize(max);
        for (int i = 0; i < n; ++i)
            map[i] = i;
        max = fribidi_reorder_line(0, types.data(), n, 0, dir, levels.data(), nullptr, map.data());
        benchmark::DoNotOptimize(map.data());
    }
}

void BM_bidi_icu(benchmark::State& st) {
    const BidiInput& in = bidi_input(std::size_t(st.range(0)));
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(in.cps.size()) + 16, 0, &err);
    std::vector<int32_t> map(in.u16.length());
    for (auto _ : st) {
        err = U_ZERO_ERROR;
        ubidi_setPara(bidi, in.u16.getBuffer(), in.u16.length(), UBIDI_DEFAULT_LTR, nullptr, &err);
        const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
        benchmark::DoNotOptimize(lv);
        ubidi_getVisualMap(bidi, map.data(), &err);
        benchmark::DoNotOptimize(map.data());
    }
    ubidi_close(bidi);
}

const std::string& lines_text() {
    static const std::string s = mixed_lines();
    return s;
}

void BM_linebreak_ours(benchmark::State& st) {
    const std::string& s = lines_text();
    linebreak::LineBreakTable* t = linebreak::table_create();
    std::vector<std::uint8_t> out(s.size() + 1);
    for (auto _ : st) {
        linebreak::break_array(t, reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(std::int64_t(st.iterations() * s.size()));
}

void BM_linebreak_libunibreak(benchmark::State& st) {
    const std::string& s = lines_text();
    init_linebreak();
    std::vector<char> out(s.size());
    for (auto _ : st) {
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(s.data()), s.size(), "en", out.data());
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(std::int64_t(st.iterations() * s.size()));
}

void BM_linebreak_icu(benchmark::State& st) {
    const std::string& s = lines_text();
    icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(s);
    UErrorCode err = U_ZERO_ERROR;
    icu::BreakIterator* it = icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err);
    for (auto _ : st) {
        it->setText(u16);
        std::int64_t count = 0;
        for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    delete it;
    st.SetBytesProcessed(std::int64_t(st.iterations() * s.size()));
}

BENCHMARK(BM_bidi_ours)->Arg(64)->Arg(4096);
BENCHMARK(BM_bidi_fribidi)->Arg(64)->Arg(4096);
BENCHMARK(BM_bidi_icu)->Arg(64)->Arg(4096);
BENCHMARK(BM_linebreak_ours);
BENCHMARK(BM_linebreak_libunibreak);
BENCHMARK(BM_linebreak_icu);

// Collects the time per iteration of every case for the ratio table: the
// median of the repetitions when there are several.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") ns[r.run_name.str()] = r.GetAdjustedRealTime();
            } else if (!ns.count(r.run_name.str())) {
                ns[r.run_name.str()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Five repetitions by default: the machine is shared, medians are steadier.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5", agg = "--benchmark_report_aggregates_only=true";
    if (argc == 1) {
        args.push_back(reps.data());
        args.push_back(agg.data());
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%-28s %12s %12s %8s\n", "case (ours vs peer)", "ours ns", "peer ns", "ratio");
    auto row = [&](const std::string& label, const std::string& ours, const std::string& peer) {
        if (!rep.ns.count(ours) || !rep.ns.count(peer)) return;
        double a = rep.ns[ours], b = rep.ns[peer];
        std::printf("%-28s %12.0f %12.0f %8.2f\n", label.c_str(), a, b, a / b);
    };
    for (std::size_t n : kBidiSizes) {
        char ours[64], fri[64], icu[64], l1[64], l2[64];
        std::snprintf(ours, sizeof ours, "BM_bidi_ours/%zu", n);
        std::snprintf(fri, sizeof fri, "BM_bidi_fribidi/%zu", n);
        std::snprintf(icu, sizeof icu, "BM_bidi_icu/%zu", n);
        std::snprintf(l1, sizeof l1, "bidi %zu vs fribidi", n);
        std::snprintf(l2, sizeof l2, "bidi %zu vs icu ubidi", n);
        row(l1, ours, fri);
        row(l2, ours, icu);
    }
    row("linebreak vs libunibreak", "BM_linebreak_ours", "BM_linebreak_libunibreak");
    row("linebreak vs icu", "BM_linebreak_ours", "BM_linebreak_icu");
    benchmark::Shutdown();
    return 0;
}
