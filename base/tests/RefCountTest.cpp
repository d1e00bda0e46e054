/*
 * Checks the counting contract between RefCounter and SmartPtr: holders raise and lower a count
 * kept inside the object, and the last release deletes it unless deletion is switched off. Tracked
 * makes deletion visible by adding to an int that the test owns and that must outlive the object.
 */
#include "base/RefCounter.h"
#include "base/SmartPtr.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : Utility::RefCounter {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++*destroyed; }
    int* destroyed;
};

TEST(RefCount, FirstHolderOwnsAndLastReleaseDestroysOnce)
{
    int destroyed = 0;
    auto* raw = new Tracked(&destroyed);
    EXPECT_EQ(raw->GetRefCnt(), 0);
    {
        Utility::SmartPtr<Tracked> a(raw);
        EXPECT_EQ(raw->GetRefCnt(), 1);
        Utility::SmartPtr<Tracked> b = a;
        EXPECT_EQ(raw->GetRefCnt(), 2);
        b = a; // same pointer: no count changes
        EXPECT_EQ(raw->GetRefCnt(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, NoDeleteKeepsObjectAtZero)
{
    int destroyed = 0;
    Tracked stack(&destroyed);
    stack.SetNoDelete(true);
    stack.AddRef();
    stack.Release();
    EXPECT_EQ(stack.GetRefCnt(), 0);
    stack.AddRef();
    stack.Release();
    EXPECT_EQ(destroyed, 0);
}

TEST(RefCount, CountBelongsToTheObjectNotItsValue)
{
    int destroyed = 0;
    Utility::SmartPtr<Tracked> a(new Tracked(&destroyed));
    Tracked copy(*a);
    EXPECT_EQ(copy.GetRefCnt(), 0);
    Utility::SmartPtr<Tracked> b(new Tracked(&destroyed));
    // The extra reference makes the two counts differ, 2 against 1, so an assignment that copied
    // the count would show.
    b->AddRef();
    *b = *a;
    EXPECT_EQ(b->GetRefCnt(), 2);
    b->Release();
}

TEST(RefCount, NullDereferenceThrowsStringNamingTheHeader)
{
    Utility::SmartPtr<Tracked> empty;
    try {
        (void)empty->destroyed;
        FAIL() << "no throw";
    } catch (const std::string& text) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(text.rfind("SmartPtr using null pointer: ", 0), 0u);
        EXPECT_NE(text.find("SmartPtr.h"), std::string::npos);
    }
}

} // namespace
