// CSecretText leaves no password in memory it gives back: every buffer it frees is
// zero-filled first. The global operator new/delete of this test binary are replaced so
// that a freed buffer can be looked at before it goes.
#include "session/commands/secret_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

using kivUtilities::CSecretText;

namespace {

// The buffer under watch, and what was seen when it was freed.
std::atomic<const void*> watched{nullptr};
size_t watchedSize = 0;
std::atomic<int> freedClean{0};
std::atomic<int> freedDirty{0};

void look(void* p) {
    if (p == nullptr || p != watched.load()) return;
    const auto* bytes = static_cast<const unsigned char*>(p);
    bool clean = true;
    for (size_t i = 0; i < watchedSize; ++i) clean &= bytes[i] == 0;
    (clean ? freedClean : freedDirty).fetch_add(1);
    watched.store(nullptr);
}

void watch(const CSecretText& secret) {
    watchedSize = secret.size();
    freedClean = 0;
    freedDirty = 0;
    watched.store(secret.data());
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    look(p);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    look(p);
    std::free(p);
}

TEST(SecretText, EveryBufferItFreesIsZeroedFirst) {
    const std::string password = "correct horse battery staple";
    struct Case {
        const char* what;
        void (*act)(CSecretText*& secret);
    };
    const Case cases[] = {
        {"destruction", [](CSecretText*& s) {
             delete s;
             s = nullptr;
         }},
        {"clear", [](CSecretText*& s) { s->clear(); }},
        {"assigning a new text", [](CSecretText*& s) { s->assign("another one, longer than the first by far"); }},
        {"copy assignment", [](CSecretText*& s) { *s = CSecretText("x"); }},
        {"move assignment", [](CSecretText*& s) {
             CSecretText other("y");
             *s = std::move(other);
         }},
    };
    for (const Case& c : cases) {
        auto* secret = new CSecretText(password);
        watch(*secret);
        c.act(secret);
        delete secret;
        EXPECT_EQ(1, freedClean.load()) << c.what;
        EXPECT_EQ(0, freedDirty.load()) << c.what;
    }
}

TEST(SecretText, MoveHandsTheBufferOverWithoutACopy) {
    CSecretText source("pw");
    const uint8_t* buffer = source.data();
    CSecretText target(std::move(source));
    EXPECT_EQ(buffer, target.data());
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is pinned
    EXPECT_EQ(CSecretText("pw"), target);
}

TEST(SecretText, KeepsTheBytesAsGiven) {
    const std::string raw("a\0\xFF\xE4", 4);
    CSecretText secret(raw);
    ASSERT_EQ(4u, secret.size());
    EXPECT_EQ(0, std::memcmp(raw.data(), secret.data(), 4));
    EXPECT_TRUE(CSecretText().empty());
    EXPECT_TRUE(CSecretText("").empty());
}
