/*
 * Checks the list of services kept as text, three numbers per entry and a semicolon after each
 * entry. One reader raises an error that names the bad part, the other returns false, and both
 * must agree on which lists are valid. The writer and the search work on the entries that were
 * read.
 */
#include "common/convert_error.h"
#include "common/service_list.h"

#include <gtest/gtest.h>

TEST(ServiceList, EntriesAreReadInOrderAndWrittenBack) {
    struct Case {
        const char* list;
        std::vector<TServiceListEntry> entries;
    };
    const Case cases[] = {
        {"", {}},
        {"1,100,5;", {{1, 100, 5}}},
        {"1,100,5;300,50,0;", {{1, 100, 5}, {300, 50, 0}}},
        {"1,100,5;  ", {{1, 100, 5}}},      // blanks after the last ";" are no entry
        {" 7, 100, 12;", {{7, 100, 12}}},   // blanks around the numbers
        {"2,100,3", {{2, 100, 3}}},         // the last entry may lack its ";"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadServiceList(c.list), c.entries) << c.list;
        // Starts with a foreign entry to show that a read replaces the contents instead of adding
        // to them.
        std::vector<TServiceListEntry> tried{{9, 9, 9}};
        EXPECT_TRUE(TryReadServiceList(c.list, tried)) << c.list;
        EXPECT_EQ(tried, c.entries) << c.list;
    }
    EXPECT_EQ(ServiceListText({{1, 100, 5}, {300, 50, 0}}), "1,100,5;300,50,0;");
    // Rewriting routines drop the parts after the third.
    EXPECT_EQ(ServiceListText(ReadServiceList("3,50,12;7,100,8,extra;", ExtraParts::Drop)), "3,50,12;7,100,8;");
    // With the number 1 present twice, the position of the first entry is returned, counted from
    // 0.
    EXPECT_EQ(FindServiceEntry(ReadServiceList("1,100,5;300,50,0;1,0,0;"), 1), 0);
    EXPECT_EQ(FindServiceEntry(ReadServiceList("1,100,5;300,50,0;"), 300), 1);
    EXPECT_EQ(FindServiceEntry(ReadServiceList("1,100,5;"), 44), -1);  // 300 cut to a byte would be 44
}

TEST(ServiceList, AMalformedEntryRaisesTheConversionErrorNamingIt) {
    struct Case {
        const char* list;
        const char* message;
    };
    // An empty entry between two semicolons is an error, unlike blanks at the end. A fourth part
    // is refused unless the caller asks to drop it.
    const Case cases[] = {
        {"1,100;", "'1,100' is not a valid service list entry"},
        {"1,100,5;;2,100,3;", "'' is not a valid service list entry"},
        {"1,100,5,7;", "'1,100,5,7' is not a valid service list entry"},
        {"1,x,5;", "x"},
    };
    for (const Case& c : cases) {
        try {
            ReadServiceList(c.list);
            ADD_FAILURE() << c.list << " was read";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << c.list << ": " << e.Message().toStdString();
        }
        std::vector<TServiceListEntry> tried;
        EXPECT_FALSE(TryReadServiceList(c.list, tried)) << c.list;
        // Nothing is left over from a failed read, not even the valid 1,100,5 before the empty
        // entry.
        EXPECT_TRUE(tried.empty());
    }
}
