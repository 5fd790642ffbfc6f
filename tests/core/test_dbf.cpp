// dBASE III table layer: file layout to the byte, field rules, record access,
// structure checks, damaged tables, table paths and the up-to-date test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/dbf.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace {


// Sets database_base for one test and restores it.
struct BaseGuard {
    // The earlier pointer is kept as it is, neither copied nor freed, so the destructor can put
    // back exactly the value that stood before the test.
    char *saved;
    // The argument is duplicated, so a base built from a temporary string stays valid after that
    // string is gone. A null base is stored as null, which is how a test runs with no database
    // base set.
    explicit BaseGuard(const char *base)
    {
        saved = database_base;
        database_base = base ? strdup(base) : nullptr;
    }
    ~BaseGuard()
    {
        // Frees whatever database_base points to at scope end, so it must still be null or a
        // malloc'd string by then. Nested guards unwind in reverse order, each restoring the value
        // it found.
        free(database_base);
        database_base = saved;
    }
};

// A null name ends the list. A record of this table takes 6 bytes: one flag byte, 3 for A and 2
// for B.
const DbfFieldSpec example_fields[] = {{"A", 'C', 3, 0}, {"B", 'N', 2, 0}, {nullptr, 0, 0, 0}};
// Records here take 1 + 1 + 5 + 5 = 12 bytes.
const DbfFieldSpec id_fields[] = {
    {"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0}, {"ID_N", 'N', 5, 0}, {nullptr, 0, 0, 0}};

// Unsigned bytes let values of 0x80 and above compare equal to plain integer constants, which a
// signed char would not.
std::vector<uint8_t> bytes_of(const std::string &path)
{
    std::string s = read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Reads from the table's record buffer, so the caller must have put or read a record first.
std::string field_text(DbfTable *t, const char *name)
{
    char out[300];
    EXPECT_TRUE(dbf_get_field(t, name, out, sizeof out));
    return out;
}

// The zero start matters: a one-digit field writes just one byte of the four, and the others must
// already be 0 for the value to come out right.
uint32_t field_number(DbfTable *t, const char *name)
{
    uint32_t v = 0;
    EXPECT_TRUE(dbf_get_field(t, name, &v, sizeof v));
    return v;
}

}  // namespace

TEST(DbfLayout, WorkedExampleByteForByte)
{
    ScratchDir dir;
    ASSERT_TRUE(dbf_create("EX.DBF", example_fields));
    auto empty = bytes_of("EX.DBF");
    // 99 bytes: a 32-byte file header, two 32-byte field descriptors, then the three bytes 0x0D,
    // 0x00 and 0x0A checked below.
    ASSERT_EQ(empty.size(), 32u * 2 + 35);
    EXPECT_EQ(empty[empty.size() - 3], 0x0D);
    EXPECT_EQ(empty[empty.size() - 2], 0x00);
    EXPECT_EQ(empty[empty.size() - 1], 0x0A);

    DbfTable *t = dbf_open("EX.DBF");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->field_count, 2u);
    // Byte 0 of a record is the flag byte, so the first field starts at 1 and B follows the three
    // bytes of A at 4.
    EXPECT_EQ(t->fields[0].offset, 1);
    EXPECT_EQ(t->fields[1].offset, 4);
    EXPECT_TRUE(dbf_check_structure(t, example_fields));
    ASSERT_TRUE(dbf_put_text(t, "A", "xy"));
    ASSERT_TRUE(dbf_put_number(t, "B", 7));
    // With a null record pointer the append takes the table's own record buffer, which the two
    // puts above have just filled.
    ASSERT_TRUE(dbf_append_record(t, nullptr));
    dbf_close(t);

    auto b = bytes_of("EX.DBF");
    // The 99 bytes of the empty table plus one 6-byte record; the end byte moves behind the record
    // and is not doubled.
    ASSERT_EQ(b.size(), 105u);
    time_t now = time(nullptr);
    // The header date is compared in UTC, with the year reduced to two digits, so 2031 would be
    // stored as 31.
    struct tm g;
    gmtime_r(&now, &g);
    // Version byte 3, year, month and day, the record count 1 in four bytes, the header size 0x62
    // = 98 and the record size 6, low byte first. The 98 covers 32 * 3 bytes plus 0x0D and 0x00,
    // so records start at offset 98.
    std::vector<uint8_t> expected = {3, uint8_t((g.tm_year + 1900) % 100), uint8_t(g.tm_mon + 1),
                                     uint8_t(g.tm_mday), 1, 0, 0, 0, 0x62, 0, 6, 0};
    expected.resize(32, 0);
    // Name at byte 0, type at 11 and length at 16; everything else in a descriptor must be zero,
    // so a stray value in any unused byte fails the comparison.
    auto descriptor = [&](char name, char type, uint8_t len) {
        std::vector<uint8_t> d(32, 0);
        d[0] = uint8_t(name);
        d[11] = uint8_t(type);
        d[16] = len;
        expected.insert(expected.end(), d.begin(), d.end());
    };
    descriptor('A', 'C', 3);
    descriptor('B', 'N', 2);
    // After the header's 0x0D 0x00 comes the record: a blank flag, "xy" padded on the right to 3,
    // and 7 padded on the left to 2. The 0x0A closes the file.
    for (int c : {0x0D, 0x00, 0x20, int('x'), int('y'), 0x20, 0x20, int('7'), 0x0A})
        expected.push_back(uint8_t(c));
    EXPECT_EQ(b, expected);
}

TEST(DbfLayout, AppendsMoveTheEndByteAndWriteBeyondCountAppends)
{
    ScratchDir dir;
    ASSERT_TRUE(dbf_create("T.DBF", example_fields));
    DbfTable *t = dbf_open("T.DBF");
    ASSERT_NE(t, nullptr);
    for (int i = 1; i <= 3; ++i) {
        dbf_put_text(t, "A", "r");
        dbf_put_number(t, "B", i);
        ASSERT_TRUE(dbf_append_record(t, nullptr));
    }
    // Any other access puts the header's count and the end byte on disk.
    ASSERT_TRUE(dbf_read_record(t, nullptr, 2));
    {
        // Read while the table is still open, so this checks what the record read above has
        // flushed, not what closing would write.
        auto on_disk = bytes_of("T.DBF");
        EXPECT_EQ(on_disk.size(), 32u * 2 + 35 + 3 * 6);
        EXPECT_EQ(on_disk[4], 3);
        EXPECT_EQ(on_disk.back(), 0x0A);
    }
    // Record 5 > count: appended as record 4.
    dbf_put_number(t, "B", 44);
    ASSERT_TRUE(dbf_write_record(t, nullptr, 5));
    EXPECT_EQ(t->header.record_count, 4u);
    // Records are numbered from 1, so 0 is refused and is not treated as an append.
    EXPECT_FALSE(dbf_write_record(t, nullptr, 0));
    // Overwrite record 2.
    dbf_put_number(t, "B", 22);
    ASSERT_TRUE(dbf_write_record(t, nullptr, 2));
    dbf_close(t);

    auto b = bytes_of("T.DBF");
    EXPECT_EQ(b.size(), 32u * 2 + 35 + 4 * 6);
    EXPECT_EQ(b.back(), 0x0A);
    t = dbf_open("T.DBF");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->file_record_count, 4u);
    std::vector<uint32_t> values;
    // The failing read just past the last record ends the loop, so the list length also proves the
    // count. The 44 written as record 5 must show up as the fourth value.
    for (uint32_t r = 1; dbf_read_record(t, nullptr, r); ++r)
        values.push_back(field_number(t, "B"));
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 22, 3, 44}));
    // Reading 0 or count + 1 fails and leaves the buffer alone.
    uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(dbf_read_record(t, buffer, 0));
    EXPECT_FALSE(dbf_read_record(t, buffer, 5));
    EXPECT_EQ(buffer[0], 9);
    // Random access after sequential reads.
    ASSERT_TRUE(dbf_read_record(t, nullptr, 1));
    EXPECT_EQ(field_number(t, "B"), 1u);
    dbf_close(t);
    // Closing a null table counts as success.
    EXPECT_TRUE(dbf_close(nullptr));
}

TEST(DbfFields, LookupPutAndGetRules)
{
    ScratchDir dir;
    // The record is 1 + 4 + 5 + 3 + 1 + 5 = 19 bytes. ID_D stands before ID_N so that the prefix
    // "ID" has two candidates and the first must win.
    const DbfFieldSpec fields[] = {{"TYPE", 'C', 4, 0},       {"ID_D", 'N', 5, 0},
                                   {"ID_N", 'N', 3, 0},       {"LONGFIELDNAME", 'N', 1, 0},
                                   {"BLANK", 'N', 5, 0},      {nullptr, 0, 0, 0}};
    ASSERT_TRUE(dbf_create("F.DBF", fields));
    DbfTable *t = dbf_open("F.DBF");
    ASSERT_NE(t, nullptr);
    // Stored names hold ten characters, yet the structure check below must still accept the list
    // with its 13-character name.
    EXPECT_EQ(std::string(t->fields[3].name), "LONGFIELDN");
    EXPECT_TRUE(dbf_check_structure(t, fields));

    // Prefix look-up: "ID" finds ID_D; the empty name finds the first field.
    EXPECT_TRUE(dbf_put_number(t, "ID", 42));
    EXPECT_TRUE(dbf_put_text(t, "", "abcdef"));  // cut to the C length 4
    EXPECT_TRUE(dbf_put_number(t, "ID_N", 12));
    // The look-up works in this direction too: a name longer than the stored ten characters still
    // finds LONGFIELDN.
    EXPECT_TRUE(dbf_put_number(t, "LONGFIELDNAME_MORE", 7));
    EXPECT_FALSE(dbf_put_number(t, "NOSUCH", 1));
    ASSERT_TRUE(dbf_append_record(t, nullptr));
    ASSERT_TRUE(dbf_read_record(t, nullptr, 1));
    // The length is passed explicitly because the untouched BLANK field holds zero bytes, which
    // would end a C string early. The text splits into the flag, "abcd", "   42", " 12" and "7".
    EXPECT_EQ(std::string(reinterpret_cast<char *>(t->record_buffer), t->header.record_size),
              std::string(" abcd   42 127") + std::string(5, '\0'));
    EXPECT_EQ(field_text(t, "TYPE"), "abcd");
    EXPECT_EQ(field_number(t, "ID_D"), 42u);
    // A field never put keeps the zero bytes of the fresh buffer; a blank
    // numeric field reads as 0 too.
    EXPECT_EQ(field_number(t, "BLANK"), 0u);
    // Blanks are put straight into the buffer, bypassing the put functions, to imitate a table
    // that stores an empty number as spaces.
    memset(t->record_buffer + t->fields[4].offset, ' ', 5);
    EXPECT_EQ(field_number(t, "BLANK"), 0u);
    // Width rules: N 3 into 4 bytes fails; N 1 into 4 bytes writes one byte.
    uint32_t v = 0;
    EXPECT_FALSE(dbf_get_field(t, "ID_N", &v, 4));
    uint16_t s = 0;
    EXPECT_TRUE(dbf_get_field(t, "ID_N", &s, 2));
    EXPECT_EQ(s, 12);
    // The pattern shows which bytes get written: only the lowest one becomes 07 and the other
    // three keep AA. The expected value assumes a little-endian machine.
    v = 0xAAAAAAAA;
    EXPECT_TRUE(dbf_get_field(t, "LONGFIELDN", &v, 4));
    EXPECT_EQ(v, 0xAAAAAA07u);
    // A C field into a short buffer is cut and trimmed.
    char small[3];
    EXPECT_TRUE(dbf_get_field(t, "TYPE", small, sizeof small));
    EXPECT_STREQ(small, "ab");
    dbf_close(t);
}

// A number's text is the value's decimal form, right-aligned, the value
// taken as 32 bits as the tables store it.
TEST(DbfFields, NumberTextsAsPrintfWritesThem)
{
    ScratchDir dir;
    // Eleven characters is exactly the length of INT32_MIN, -2147483648, so no value in this test
    // needs the field widened.
    const DbfFieldSpec fields[] = {{"N", 'N', 11, 0}, {nullptr, 0, 0, 0}};
    ASSERT_TRUE(dbf_create("T.DBF", fields));
    DbfTable *t = dbf_open("T.DBF");
    ASSERT_NE(t, nullptr);
    // The last two values do not fit 32 signed bits: 0x100000005 keeps its low half and must print
    // as 5, and 0xFFFFFFFF must print as -1.
    const intptr_t values[] = {0, 7, -5, 10, -10, 99999, 1000000000, INT32_MAX, INT32_MIN, -1,
                               intptr_t(0x100000005ll), intptr_t(0xFFFFFFFFll)};
    // The same buffer is reused without appending, so a short text such as -1 after the eleven
    // characters of INT32_MIN also proves that old digits are blanked.
    for (intptr_t value : values) {
        ASSERT_TRUE(dbf_put_field(t, "N", value));
        char expected[16];
        std::snprintf(expected, sizeof expected, "%11ld", static_cast<long>(static_cast<int32_t>(value)));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(t->record_buffer) + 1, 11), expected) << value;
    }
    dbf_close(t);
}

// Numbers are never cut: the field is widened for the value, the table stays
// valid and readable, and the check accepts the wider numeric field.
TEST(DbfFields, NumberWiderThanItsFieldWidensTheField)
{
    ScratchDir dir;
    const DbfFieldSpec fields[] = {
        {"NAME", 'C', 3, 0}, {"A", 'N', 2, 0}, {"B", 'N', 1, 0}, {"C", 'N', 2, 0}, {nullptr, 0, 0, 0}};
    ASSERT_TRUE(dbf_create("W.DBF", fields));
    DbfTable *t = dbf_open("W.DBF");
    ASSERT_NE(t, nullptr);
    dbf_put_text(t, "NAME", "one");
    dbf_put_number(t, "A", 12);
    dbf_put_number(t, "B", 3);
    dbf_put_number(t, "C", 45);
    ASSERT_TRUE(dbf_append_record(t, nullptr));
    dbf_put_text(t, "NAME", "two");
    // Record 1 is already in the table with the narrow layout, so widening here has to move its
    // fields as well; the reads after reopening check that.
    ASSERT_TRUE(dbf_put_number(t, "A", 987));   // 3 digits in N 2
    ASSERT_TRUE(dbf_put_number(t, "B", -5));    // sign and digit in N 1
    dbf_put_number(t, "C", 6);
    ASSERT_TRUE(dbf_append_record(t, nullptr));
    EXPECT_EQ(t->fields[1].length, 3);
    EXPECT_EQ(t->fields[2].length, 2);
    // The record grows from 9 to 11 bytes, one for A and one for B.
    EXPECT_EQ(t->header.record_size, 1 + 3 + 3 + 2 + 2);
    dbf_close(t);

    auto b = bytes_of("W.DBF");
    EXPECT_EQ(b.size(), 32u * 4 + 35 + 2 * 11);
    t = dbf_open("W.DBF");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(dbf_check_structure(t, fields));
    ASSERT_TRUE(dbf_read_record(t, nullptr, 1));
    // The older record in the new layout: 12 and 3 have gained a leading blank, while NAME and C
    // keep their text and have only shifted.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(t->record_buffer), 11), " one 12 345");
    ASSERT_TRUE(dbf_read_record(t, nullptr, 2));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(t->record_buffer), 11), " two987-5 6");
    // Two bytes, because a three-digit field refuses a four-byte target.
    uint16_t a = 0;
    EXPECT_TRUE(dbf_get_field(t, "A", &a, 2));
    EXPECT_EQ(a, 987u);
    uint32_t v = 0;
    EXPECT_TRUE(dbf_get_field(t, "B", &v, 4));
    // Only the low 16 bits are compared, where -5 is 65531 on both sides; the sign is not extended
    // to 32 bits.
    EXPECT_EQ(int32_t(uint16_t(v)), int32_t(uint16_t(-5)));
    // A C field that is wider than listed is refused.
    const DbfFieldSpec narrower[] = {
        {"NAME", 'C', 2, 0}, {"A", 'N', 2, 0}, {"B", 'N', 1, 0}, {"C", 'N', 2, 0}, {nullptr, 0, 0, 0}};
    EXPECT_FALSE(dbf_check_structure(t, narrower));
    dbf_close(t);
}

TEST(DbfCheck, StructureDifferencesAreRefused)
{
    ScratchDir dir;
    Capture cap;
    ASSERT_TRUE(dbf_create("S.DBF", id_fields));
    DbfTable *t = dbf_open("S.DBF");
    ASSERT_NE(t, nullptr);
    // Each list departs from id_fields in one respect only, so a refusal can be traced to that one
    // difference: decimals, a name, the field count, a type or a width.
    const DbfFieldSpec decimals[] = {
        {"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 1}, {"ID_N", 'N', 5, 0}, {nullptr, 0, 0, 0}};
    const DbfFieldSpec renamed[] = {
        {"TYPE", 'C', 1, 0}, {"ID_X", 'N', 5, 0}, {"ID_N", 'N', 5, 0}, {nullptr, 0, 0, 0}};
    const DbfFieldSpec shorter[] = {{"TYPE", 'C', 1, 0}, {"ID_D", 'N', 5, 0}, {nullptr, 0, 0, 0}};
    const DbfFieldSpec retyped[] = {
        {"TYPE", 'N', 1, 0}, {"ID_D", 'N', 5, 0}, {"ID_N", 'N', 5, 0}, {nullptr, 0, 0, 0}};
    // A table field narrower than listed is refused even for numbers; only the opposite case, a
    // widened number, is accepted.
    const DbfFieldSpec wider[] = {
        {"TYPE", 'C', 1, 0}, {"ID_D", 'N', 6, 0}, {"ID_N", 'N', 5, 0}, {nullptr, 0, 0, 0}};
    EXPECT_TRUE(dbf_check_structure(t, id_fields));
    for (const DbfFieldSpec *list : {decimals, renamed, shorter, retyped, wider})
        EXPECT_FALSE(dbf_check_structure(t, list));
    dbf_close(t);

    // The standard dBASE header size 32n + 33 is refused.
    std::string image = read_file("S.DBF");
    // 129 in place of the layer's own 32 * 3 + 34 = 130. The value still fits one byte, so the
    // high byte of the size needs no change.
    image[8] = char(32 * 3 + 33);
    // Offset 128 holds 0x0D and offset 129 the 0x00 after it. Removing the latter keeps the file
    // consistent with its new header size, so opening succeeds and only the structure check
    // refuses it.
    image.erase(32 * 3 + 33, 1);
    write_file("STD.DBF", image);
    t = dbf_open("STD.DBF");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(dbf_check_structure(t, id_fields));
    dbf_close(t);
}

// Damaged or foreign tables give the layer's messages and null; nothing is
// read beyond the file or the buffers, and the file is left as it was.
TEST(DbfCheck, DamagedTablesAreRefusedWithMessages)
{
    ScratchDir dir;
    ASSERT_TRUE(dbf_create("GOOD.DBF", id_fields));
    DbfTable *t = dbf_open("GOOD.DBF");
    dbf_put_text(t, "TYPE", "E");
    dbf_put_number(t, "ID_D", 1);
    dbf_put_number(t, "ID_N", 2);
    dbf_append_record(t, nullptr);
    dbf_close(t);
    // 143 bytes: a header of 130, one record of 12 and the end byte. The cases below are all
    // measured against this image.
    const std::string good = read_file("GOOD.DBF");

    struct Case {
        const char *what;
        std::string image;
        const char *message;
    };
    // Overwrites bytes in a copy of the good image without changing its length. The cases use
    // offset 4 for the record count, 8 for the header size and 10 for the record size, all low
    // byte first.
    auto patched = [&](size_t at, std::vector<uint8_t> values) {
        std::string s = good;
        for (size_t i = 0; i < values.size(); ++i)
            s[at + i] = char(values[i]);
        return s;
    };
    // Two messages are told apart: a header that cannot be used gives "cannot open", while a
    // readable header whose record count does not match the file size gives "internal structure".
    std::vector<Case> cases = {
        {"record size 0", patched(10, {0, 0}), "error: cannot open database file X.DBF\n"},
        {"short header", good.substr(0, 20), "error: cannot open database file X.DBF\n"},
        {"header size below 33", patched(8, {20, 0}), "error: cannot open database file X.DBF\n"},
        {"descriptors past the end", patched(8, {0xFF, 0x7F}), "error: cannot open database file X.DBF\n"},
        {"fields longer than the record", patched(10, {3, 0}), "error: cannot open database file X.DBF\n"},
        {"count beyond the file size", patched(4, {0xFF, 0xFF, 0xFF, 0x0F}),
         "error: internal structure database file X.DBF incorrect\n"},
        {"empty file", "", "error: cannot open database file X.DBF\n"},
        // The end mark and the last byte of the last record missing.
        {"last record cut short", good.substr(0, good.size() - 2),
         "error: internal structure database file X.DBF incorrect\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("X.DBF", c.image);
        Capture cap;
        // With no base set, the table path is the plain default name, so X.DBF in the scratch
        // directory is the file opened.
        BaseGuard base(nullptr);
        DbfTable *table = dbf_open_table(id_fields, "X.DBF", "SE.DBF", DBF_MODE_CHECK);
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(cap.text, c.message);
        EXPECT_EQ(read_file("X.DBF"), c.image);
    }
    // Without its end mark behind the last record the table is whole.
    write_file("X.DBF", good.substr(0, good.size() - 1));
    DbfTable *whole = dbf_open("X.DBF");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(dbf_check_structure(whole, id_fields));
    EXPECT_EQ(whole->file_record_count, 1u);
    dbf_close(whole);
    Capture cap;
    BaseGuard base(nullptr);
    EXPECT_EQ(dbf_open_table(id_fields, "MISSING.DBF", "SE.DBF", DBF_MODE_CHECK), nullptr);
    EXPECT_EQ(cap.text, "error: cannot open database file MISSING.DBF\n");
    // Messages accumulate in the capture, so the earlier one is cleared before the next exact
    // comparison.
    cap.text.clear();
    // The directory does not exist, so creation fails and the system's error text must follow the
    // file name.
    EXPECT_EQ(dbf_open_table(id_fields, "nodir/NEW.DBF", "SE.DBF", DBF_MODE_CREATE), nullptr);
    EXPECT_EQ(cap.text, "error: cannot create database file nodir/NEW.DBF: No such file or directory\n");
}

TEST(DbfPaths, TablePathFromTheBase)
{
    // The base's extension is dropped, its name is cut to six characters and the suffix is added,
    // so dir/ABCDEFGH.X gives dir/ABCDEFSN.DBF. A base without a name part, such as "dir/", falls
    // back to the default name and loses its directory. The dot in "a.b/name" belongs to the
    // directory and must not be taken for an extension.
    struct Case {
        const char *base;
        const char *expected;
    } cases[] = {
        {nullptr, "KALSN.DBF"},
        {"KAL", "KALSN.DBF"},
        {"dir/ABCDEFGH.X", "dir/ABCDEFSN.DBF"},
        {"/work/PROJECT", "/work/PROJECSN.DBF"},
        {"dir/", "KALSN.DBF"},
        {"", "KALSN.DBF"},
        {"a.b/name", "a.b/nameSN.DBF"},
    };
    for (const Case &c : cases) {
        BaseGuard base(c.base);
        EXPECT_EQ(dbf_table_path("KALSN.DBF", "SN.DBF"), c.expected) << (c.base ? c.base : "(null)");
    }
    // A long base is kept whole: the directory is never cut.
    std::string folder(1000, 'd');
    // The joined string is a temporary that dies at the end of this statement; the guard's own
    // copy is what the next line uses.
    BaseGuard base((folder + "/NAME").c_str());
    EXPECT_EQ(dbf_table_path("KALSN.DBF", "SN.DBF"), folder + "/NAMESN.DBF");
}

TEST(DbfPaths, TablesAreFoundInAnyLetterCase)
{
    ScratchDir dir;
    // Created in lower case but opened in upper case below. On a file system that distinguishes
    // case, only a search that ignores case can find it, and it must do so without printing a
    // message.
    ASSERT_TRUE(dbf_create("kalsn.dbf", example_fields));
    BaseGuard base("KAL");
    Capture cap;
    DbfTable *t = dbf_open_table(example_fields, "KALSN.DBF", "SN.DBF", DBF_MODE_CHECK);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cap.text, "");
    dbf_close(t);
}

TEST(DbfSource, ChangedWithinTheTimeTolerance)
{
    ScratchDir dir;
    write_file("src.c", "int x;\n");
    // A fixed modification time makes the key below predictable; the file's size is 7 bytes, the
    // value passed in the loop.
    struct utimbuf times = {1700000000, 1700000000};
    ASSERT_EQ(utime("src.c", &times), 0);
    time_t t = 1700000000;
    struct tm g;
    gmtime_r(&t, &g);
    // Built from the UTC parts of the same instant, so a delta of 0 stands for an exact match.
    uint32_t key = make_time_key(g.tm_sec, g.tm_min, g.tm_hour, g.tm_yday, 1900 + g.tm_year);
    // Differences up to 5 count as unchanged, and so do those close to one hour in either
    // direction: 3598 is 2 away from 3600 and passes, 3606 is 6 away and does not. Two hours is a
    // change.
    struct Case {
        int64_t delta;
        bool changed;
    } cases[] = {{0, false},     {-3, false},   {3, false},   {5, false},   {-5, false},
                 {6, true},      {-6, true},    {3600, false}, {-3600, false}, {3598, false},
                 {-3598, false}, {3606, true},  {7200, true}};
    for (const Case &c : cases)
        EXPECT_EQ(dbf_source_changed("", "src.c", uint32_t(key + c.delta), 7), c.changed) << c.delta;
    // The time matches here, so the size 8 against the real 7 is enough on its own to report a
    // change.
    EXPECT_TRUE(dbf_source_changed("", "src.c", key, 8));
    // A source that cannot be found is reported as unchanged, even though time and size are both
    // 0.
    EXPECT_FALSE(dbf_source_changed("", "missing.c", 0, 0));
    // A null directory behaves like the empty one.
    EXPECT_FALSE(dbf_source_changed(nullptr, "src.c", key, 7));
}

TEST(DbfSource, TouchRewritesTimeAndSize)
{
    ScratchDir dir;
    Capture cap;
    write_file("a.c", std::string(12345678, 'x'));  // 8 digits: wider than SIZE N 7
    const DbfFieldSpec fields[] = {{"FNAME", 'C', 20, 0}, {"FTIME", 'N', 11, 0}, {"SIZE", 'N', 7, 0},
                                   {nullptr, 0, 0, 0}};
    ASSERT_TRUE(dbf_create("F.DBF", fields));
    DbfTable *t = dbf_open("F.DBF");
    dbf_put_text(t, "FNAME", "a.c");
    // Time and size start at 1, which cannot match the file, so the touch has something to
    // correct.
    dbf_put_number(t, "FTIME", 1);
    dbf_put_number(t, "SIZE", 1);
    dbf_append_record(t, nullptr);
    uint32_t key = 0, size = 0;
    // The new values go both into record 1 and out through the two pointers; the caller can then
    // compare them with the table.
    dbf_touch_source_info(t, 1, "", "a.c", &key, &size);
    EXPECT_EQ(size, 12345678u);
    EXPECT_EQ(cap.text, "file a.c not up-to-date, information touched!\n");
    dbf_close(t);
    // Reopening makes the checks below read the values from disk. The structure check must pass
    // although SIZE now needs 8 digits in place of the listed 7.
    t = dbf_open("F.DBF");
    ASSERT_TRUE(dbf_check_structure(t, fields));
    ASSERT_TRUE(dbf_read_record(t, nullptr, 1));
    EXPECT_EQ(field_number(t, "FTIME"), key);
    EXPECT_EQ(field_number(t, "SIZE"), 12345678u);
    EXPECT_EQ(field_text(t, "FNAME"), "a.c");
    // Feeding the returned pair back closes the circle: after a touch the same file counts as up
    // to date.
    EXPECT_FALSE(dbf_source_changed("", "a.c", key, size));
    // A missing file or record changes nothing and prints nothing.
    cap.text.clear();
    dbf_touch_source_info(t, 1, "", "gone.c", nullptr, nullptr);
    // The table has a single record, so number 2 does not exist. Null output pointers are accepted
    // in both calls.
    dbf_touch_source_info(t, 2, "", "a.c", nullptr, nullptr);
    EXPECT_EQ(cap.text, "");
    dbf_close(t);
}
