// Memory the application addresses through words: below 4 GiB, end included, on every target;
// and the tests' high placement, whose first mapping crosses 2 GiB (its words change sign
// inside it) and whose later ones lie above it.
#include "nat/host/lowmem.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr std::uint64_t two = std::uint64_t(1) << 31, four = std::uint64_t(1) << 32;

std::uint64_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(Lowmem, MappingsAndTheirEndsFitInAWord) {
    for (std::size_t len : {std::size_t(4096), std::size_t(16) << 20, std::size_t(64) << 20}) {
        SCOPED_TRACE(len);
        void* p = nat::lowmap(len);
        ASSERT_NE(p, nullptr);
        EXPECT_LT(at(p) + len, four);
        EXPECT_TRUE(nat::below4g(p, len));
        static_cast<volatile unsigned char*>(p)[len - 1] = 1;  // all of it is there
        munmap(p, len);
    }
    EXPECT_FALSE(nat::below4g(reinterpret_cast<void*>(std::uintptr_t(0xFFFFF000u)), 4096));
    EXPECT_TRUE(nat::below4g(reinterpret_cast<void*>(std::uintptr_t(0xFFFFE000u)), 4096));
}

// In a child of its own: the placement is for the whole process.
TEST(Lowmem, HighPlacementCrossesTheLineFirstThenStaysAbove) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory occupies 2 to 4 GiB";
#else
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        nat::lowmaphigh(true);
        const std::size_t first = std::size_t(16) << 20, later = std::size_t(64) << 20;
        void* a = nat::lowmap(first);
        void* b = nat::lowmap(later);
        void* c = nat::lowmap(later);
        int code = 0;
        if (!a || !(at(a) < two && at(a) + first > two)) code = 1;
        for (void* p : {b, c})
            if (!p || at(p) < two || at(p) + later >= four) code = code ? code : 2;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the first mapping does not cross 2 GiB, 2: a later one lies below it";
#endif
}

}  // namespace
