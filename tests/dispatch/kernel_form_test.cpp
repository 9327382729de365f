// The kernel form is chosen when a call starts, from the processor and the
// operating system; every form the processor runs gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "corpus_data.h"
#include "scenario.h"
#include "simd.h"
#include "test_support.h"

using namespace tessary;

namespace {

// Caps the form for one scope.
struct FormCap {
    explicit FormCap(GroupForm Cap) { tessary::testing::CapGroupForm(Cap); }
    ~FormCap() { tessary::testing::CapGroupForm(GroupForm::Avx2); }
};

}  // namespace

#if TESSARY_HAVE_AVX2
// The compiler's own reading of the processor (which also asks whether the
// operating system saves the wide registers) agrees with ours.
TEST(KernelForm, ProcessorQueryAgreesWithTheCompilersOwn) {
    __builtin_cpu_init();
    EXPECT_EQ(ProcessorRunsAvx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

TEST(KernelForm, TheBuildsChoiceWidenedWhereTheProcessorRunsIt) {
    const GroupForm widest = kGroupForm == GroupForm::Sse2 && ProcessorRuns(GroupForm::Avx2) ? GroupForm::Avx2
                                                                                              : kGroupForm;
    EXPECT_EQ(RunGroupForm(), widest);
    {
        const FormCap cap(GroupForm::Sse2);
        EXPECT_EQ(RunGroupForm(), kGroupForm);
    }
    {
        const FormCap cap(GroupForm::Scalar);
        EXPECT_EQ(RunGroupForm(), GroupForm::Scalar);
    }
    EXPECT_EQ(RunGroupForm(), widest);
    EXPECT_TRUE(ProcessorRuns(GroupForm::Scalar));
    EXPECT_EQ(ProcessorRuns(GroupForm::Sse2), kHaveSse2);
}

// The corpus of the entry points and random calls (every entry point, odd
// sizes up to 64 x 64, every setting) through the AVX2 and the SSE2 kernels.
TEST(KernelForm, EveryCallGivesTheSameBytesWithAndWithoutAvx2) {
    if (kGroupForm != GroupForm::Sse2 || !ProcessorRuns(GroupForm::Avx2)) GTEST_SKIP() << "one form only";
    using namespace scenario;
    std::vector<Call> calls;
    for (const CorpusEntry& e : Corpus()) calls.push_back(Decode(e.data, e.size));
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomBytes(64 + seed % 200, seed);
        calls.push_back(Decode(bytes.data(), bytes.size()));
    }
    for (Call& c : calls) {
        MakeRuntimeIndependent(c);
        for (const bool inPlace : {false, true}) {
            Outcome wide, narrow;
            {
                const FormCap cap(GroupForm::Avx2);
                wide = scenario::Run(LinkedApi(), c, inPlace);
            }
            {
                const FormCap cap(GroupForm::Sse2);
                narrow = scenario::Run(LinkedApi(), c, inPlace);
            }
            ASSERT_EQ(wide.status, narrow.status) << Describe(c);
            ASSERT_EQ(wide.output, narrow.output) << Describe(c) << (inPlace ? " in place" : "");
        }
    }
}

namespace {

// Sets TESSARY_SIMD (or removes it) for one scope, read again at once.
struct SimdVariable {
    explicit SimdVariable(const char* Value) { Set(Value); }
    ~SimdVariable() { Set(nullptr); }
    static void Set(const char* Value) {
#if defined(_WIN32)
        _putenv_s("TESSARY_SIMD", Value ? Value : "");
#else
        if (Value)
            setenv("TESSARY_SIMD", Value, 1);
        else
            unsetenv("TESSARY_SIMD");
#endif
        tessary::testing::RereadSimdVariable();
    }
};

}  // namespace

TEST(KernelForm, SimdVariableNamesTheWidestForm) {
    const struct {
        const char* value;
        GroupForm limit;
    } cases[] = {{"scalar", GroupForm::Scalar}, {"SCALAR", GroupForm::Scalar}, {"sse2", GroupForm::Sse2},
                 {"Sse2", GroupForm::Sse2},     {"avx2", GroupForm::Avx2},     {"", GroupForm::Avx2},
                 {"sse", GroupForm::Avx2},      {"scalars", GroupForm::Avx2},  {"avx512f", GroupForm::Avx2},
                 {"sse2 ", GroupForm::Avx2}};
    for (const auto& c : cases) EXPECT_EQ(ParseSimdLimit(c.value), c.limit) << "'" << c.value << "'";

    const GroupForm widest = RunGroupForm();
    const auto narrower = [](GroupForm a, GroupForm b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; };
    for (const auto& c : cases) {
        const SimdVariable variable(c.value);
        EXPECT_EQ(RunGroupForm(), narrower(widest, c.limit)) << "TESSARY_SIMD=" << c.value;
        // A form the processor cannot run is never chosen, and the cap narrows further.
        EXPECT_TRUE(ProcessorRuns(RunGroupForm()));
        const FormCap cap(GroupForm::Scalar);
        EXPECT_EQ(RunGroupForm(), GroupForm::Scalar);
    }
    EXPECT_EQ(RunGroupForm(), widest);
}

// Under every value of TESSARY_SIMD each entry point gives the bytes of the
// scalar statement.
TEST(KernelForm, SimdVariableGivesTheSameBytes) {
    using namespace scenario;
    std::vector<Call> calls;
    for (uint32_t seed = 900; seed < 1100; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomBytes(64 + seed % 200, seed);
        calls.push_back(Decode(bytes.data(), bytes.size()));
    }
    for (Call& c : calls) {
        MakeRuntimeIndependent(c);
        Outcome plain;
        {
            const FormCap cap(GroupForm::Scalar);
            plain = scenario::Run(LinkedApi(), c);
        }
        for (const char* value : {"scalar", "sse2", "avx2"}) {
            const SimdVariable variable(value);
            const Outcome o = scenario::Run(LinkedApi(), c);
            ASSERT_EQ(o.status, plain.status) << value << ": " << Describe(c);
            ASSERT_TRUE(o.output == plain.output) << value << ": " << Describe(c);
        }
    }
}

// Each entry point chooses its form once and passes it down; the processor
// is asked once in the life of the process.
TEST(KernelForm, OneChoicePerCallAndOneProcessorQuery) {
    using namespace scenario;
    RunGroupForm();  // the first choice asks the processor
    const int queries = tessary::testing::ProcessorQueries();
    EXPECT_LE(queries, 1);
    int seen[kEntryCount] = {};
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomBytes(64 + seed % 200, seed);
        Call c = Decode(bytes.data(), bytes.size());
        MakeRuntimeIndependent(c);
        if (c.nullPointer >= 0) continue;
        const int before = tessary::testing::FormChoices();
        scenario::Run(LinkedApi(), c);
        const int choices = tessary::testing::FormChoices() - before;
        const bool kernels = c.entry != Entry::GetCurveTable && c.entry != Entry::GetAlphaChannel;
        ASSERT_EQ(choices, kernels ? 1 : 0) << Describe(c);
        ++seen[static_cast<int>(c.entry)];
    }
    for (int e = 0; e < kEntryCount; ++e) EXPECT_GT(seen[e], 0) << EntryName(static_cast<Entry>(e));
    EXPECT_EQ(tessary::testing::ProcessorQueries(), queries);
}
