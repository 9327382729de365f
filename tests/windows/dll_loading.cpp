// Loads the shipped DLL as a host would: every entry point of the module
// definition by name and by its fixed ordinal, no decorated names, each one
// called through the standard 32-bit convention with the stack pointer
// checked across the call, and the version resource carrying the project
// version.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

const char* gDllPath = "Tessary.dll";

struct Export {
    const char* name;
    int ordinal;
    int argumentCount;
};

// {"VX_Stroke", 2, 17}, ...: name, ordinal and argument count, written from
// include/tessary.def when the build is configured.
const Export kExports[] = {
#include "tessary_exports.inc"
};

bool IsExportedOrdinal(int Ordinal) {
    for (const Export& e : kExports) {
        if (e.ordinal == Ordinal) return true;
    }
    return false;
}

}  // namespace

// Pushes Count 4-byte arguments right to left, calls Fn, stores its EAX in
// *Result and returns how far the stack pointer ended from where it was before
// the pushes: 0 when the callee removed exactly its own arguments.
extern "C" int32_t CallCountingStack(void* Fn, const uint32_t* Args, int32_t Count, uint32_t* Result);
asm(R"(
    .text
    .globl _CallCountingStack
_CallCountingStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 8(%ebp), %eax
    movl 12(%ebp), %edi
    movl 16(%ebp), %ecx
    movl %esp, %esi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edi,%ecx,4)
    jmp 1b
2:  call *%eax
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %esi, %eax
    movl %esi, %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

class DllLoading : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(gDllPath);
        ASSERT_NE(module_, nullptr) << "cannot load " << gDllPath;
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(DllLoading, NamesAndOrdinalsResolveToTheSameEntry) {
    for (const Export& e : kExports) {
        FARPROC byName = GetProcAddress(module_, e.name);
        FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(e.ordinal));
        ASSERT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, byOrdinal) << e.name;
        const std::string decorated = std::string(e.name) + "@" + std::to_string(4 * e.argumentCount);
        EXPECT_EQ(GetProcAddress(module_, decorated.c_str()), nullptr) << decorated;
        EXPECT_EQ(GetProcAddress(module_, ("_" + decorated).c_str()), nullptr) << decorated;
    }
    for (int ordinal = 1; ordinal <= 64; ++ordinal) {
        if (!IsExportedOrdinal(ordinal)) {
            EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
        }
    }
    EXPECT_EQ(GetProcAddress(module_, "DllMain"), nullptr);
}

TEST_F(DllLoading, EveryEntryRemovesItsOwnArguments) {
    std::vector<uint8_t> pixels(64, 0), mask(64, 0), table(256, 0);
    const uint32_t image = reinterpret_cast<uintptr_t>(pixels.data());
    const uint32_t plane = reinterpret_cast<uintptr_t>(mask.data());
    const uint32_t curve = reinterpret_cast<uintptr_t>(table.data());
    for (const Export& e : kExports) {
        void* fn = reinterpret_cast<void*>(GetProcAddress(module_, e.name));
        ASSERT_NE(fn, nullptr) << e.name;
        // A 1 x 1 image: Src, Dest, Alpha, Width, Height, Stride, then zeros;
        // pointer arguments further on (pattern, contour) get valid buffers.
        std::vector<uint32_t> args(e.argumentCount, 0);
        if (e.ordinal == 1) {
            args = {0, curve};
        } else if (e.ordinal == 40) {
            args = {image, plane, 1, 1, 4};
        } else {
            args[0] = image;
            args[1] = image;
            args[2] = plane;
            args[3] = 1;
            args[4] = 1;
            args[5] = 4;
            if (e.ordinal == 4) {
                args[8] = image;
                args[9] = 1;
                args[10] = 1;
                args[11] = 4;
                args[12] = 100;
            }
            if (e.argumentCount == 17 || e.ordinal == 6) args.back() = curve;
        }
        uint32_t result = 0xDEADBEEF;
        EXPECT_EQ(CallCountingStack(fn, args.data(), e.argumentCount, &result), 0) << e.name;
        if (e.ordinal != 1) {
            EXPECT_LE(result, 5u) << e.name;
        }

        if (e.ordinal != 1) {
            // A null first pointer is refused before anything else.
            args[0] = 0;
            EXPECT_EQ(CallCountingStack(fn, args.data(), e.argumentCount, &result), 0) << e.name;
            EXPECT_EQ(result, 3u) << e.name;
        }
    }
}

TEST_F(DllLoading, VersionResourceCarriesTheProjectVersion) {
    char path[MAX_PATH] = {0};
    ASSERT_GT(GetModuleFileNameA(module_, path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u) << "no version resource in " << path;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), TESSARY_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), TESSARY_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), TESSARY_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\FileVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, TESSARY_VERSION);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) gDllPath = argv[1];
    return RUN_ALL_TESTS();
}
