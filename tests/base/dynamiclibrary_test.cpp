#include "base/dynamiclibrary.h"

#include <gtest/gtest.h>

namespace {

using MathFunction = double(double);

} // namespace

// The first name that opens wins; a library without one of the functions
// is refused whole, so that no caller can reach into a half-filled table
// of a library that was closed again.
TEST(DynamicLibrary, OpensTheFirstLoadableNameAndFillsTheTableOnlyWhenComplete)
{
    struct Case
    {
        const char *what;
        QStringList files;
        const char *second; // the second function asked for
        QString opened;
        QStringList missing;
    };
    const Case cases[] = {
        {"first name absent", {QStringLiteral("libabsent-marlune.so.1"), QStringLiteral("libm.so.6")}, "sin",
         QStringLiteral("libm.so.6"), {}},
        {"a function missing", {QStringLiteral("libm.so.6")}, "no_such_function_here", QStringLiteral("libm.so.6"),
         {QStringLiteral("no_such_function_here")}},
        {"no name opens", {QStringLiteral("libabsent-marlune.so.1")}, "sin", QString(), {}},
    };
    for (const Case &c : cases) {
        MathFunction *cosine = nullptr;
        MathFunction *second = nullptr;
        const DynamicLibraryLoad load = openDynamicLibrary(c.files, {{"cos", cosine}, {c.second, second}});
        EXPECT_EQ(load.file, c.opened) << c.what;
        EXPECT_EQ(load.missing, c.missing) << c.what;
        EXPECT_EQ(load.loaded(), !c.opened.isEmpty() && c.missing.isEmpty()) << c.what;
        if (load.loaded()) {
            ASSERT_NE(cosine, nullptr) << c.what;
            EXPECT_EQ(cosine(0.0), 1.0) << c.what;
            EXPECT_NE(second, nullptr) << c.what;
        } else {
            EXPECT_EQ(cosine, nullptr) << c.what;
            EXPECT_EQ(second, nullptr) << c.what;
        }
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(load.error.contains(QLatin1String("libabsent-marlune.so.1"))) << qPrintable(load.error);
        }
    }
}
