// dBASE III table layer.
#include "core/dbf.h"
#include "core/outputs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "core/messages.h"

char *database_base = nullptr;
char *database_read_base = nullptr;

namespace {

constexpr size_t STREAM_BUFFER_SIZE = 2048;

uint32_t count_fields(const DbfFieldSpec *fields)
{
    uint32_t n = 0;
    if (fields)
        while (fields[n].name)
            ++n;
    return n;
}

// Builds the descriptors of a field list as they are written; returns the
// record size.
uint32_t build_descriptors(const DbfFieldSpec *fields, uint32_t n,
                           std::vector<DbfFieldDescriptor> &out)
{
    out.assign(n, DbfFieldDescriptor{});
    uint32_t record_size = 1;
    for (uint32_t i = 0; i < n; ++i) {
        DbfFieldDescriptor &d = out[i];
        std::memset(&d, 0, sizeof d);
        std::strncpy(d.name, fields[i].name, 10);
        d.type = fields[i].type;
        d.length = fields[i].length;
        d.decimals = fields[i].decimals;
        record_size += fields[i].length;
    }
    return record_size;
}

// The field whose name begins with the given name's first characters (at
// most 10); -1 when none.
int find_field(const DbfTable *table, const char *name)
{
    // Writing a table looks a field up for every value: the names are
    // compared here rather than through a call each.
    size_t k = 0;
    while (k < 10 && name[k])
        k++;
    for (uint32_t i = 0; i < table->field_count; ++i) {
        const char *field = table->fields[i].name;
        size_t j = 0;
        while (j < k && field[j] == name[j])
            j++;
        if (j == k)
            return static_cast<int>(i);
    }
    return -1;
}

// The decimal text of a value, as "%d" writes it (at most 11 characters and
// the terminator); the length.
int decimal_text(int32_t value, char *out)
{
    char *end = std::to_chars(out, out + 11, value).ptr;
    *end = '\0';
    return static_cast<int>(end - out);
}

void set_stream_buffer(FILE *stream)
{
    std::setvbuf(stream, nullptr, _IOFBF, STREAM_BUFFER_SIZE);
}

bool seek_to(FILE *stream, long position)
{
    if (std::ftell(stream) == position)
        return true;
    return std::fseek(stream, position, SEEK_SET) == 0;
}

void free_table(DbfTable *table)
{
    if (!table)
        return;
    if (table->stream) {
        output_untrack(table->stream);
        std::fclose(table->stream);
    }
    std::free(table->record_buffer);
    std::free(table->field_buffer);
    std::free(table->fields);
    std::free(table->path);
    std::free(table);
}

void trim_right(char *text)
{
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
}

// Directory and name joined (a null part counts as empty).
std::string join_path(const char *directory, const char *name)
{
    std::string path = directory ? directory : "";
    path += name ? name : "";
    return path;
}

bool file_time_key(const std::string &path, uint32_t &key, uint32_t &size)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The run works in GMT: the key of a file time is made from its GMT form.
    struct tm tm_local;
    time_t t = st.st_mtime;
    if (!gmtime_r(&t, &tm_local))
        return false;
    key = make_time_key(tm_local.tm_sec, tm_local.tm_min, tm_local.tm_hour, tm_local.tm_yday,
                       1900 + tm_local.tm_year);
    size = static_cast<uint32_t>(st.st_size);
    return true;
}

bool key_within(uint32_t stored, uint32_t key)
{
    int64_t d = static_cast<int64_t>(stored) - static_cast<int64_t>(key);
    return d >= -5 && d <= 5;
}

}  // namespace

uint32_t make_time_key(uint32_t sec, uint32_t min, uint32_t hour, uint32_t yday, uint32_t year)
{
    uint32_t key = sec + 60u * (min + 60u * (hour + 24u * (yday + 365u * year))) + 0x7C6BEB00u;
    if (year % 4u == 0 && (year + 1900u) % 400u != 0)
        key += ((year - 72u) >> 2) * 86400u;
    return key;
}

// Opens a table file; a directory, device, pipe or socket is refused (errno
// EISDIR or EINVAL) before it is opened, so a pipe cannot block the run.
static FILE *open_table_file(const char *path, const char *mode)
{
    struct stat st;
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    return std::fopen(path, mode);
}

FILE *dbf_fopen_any_case(const char *path, const char *mode, char **found_path)
{
    if (found_path)
        *found_path = nullptr;
    FILE *stream = open_table_file(path, mode);
    if (stream || errno != ENOENT) {
        if (stream && found_path)
            *found_path = mem_strdup(path);
        return stream;
    }
    // Try a name in the same directory that differs only in letter case.
    std::string full = path;
    size_t slash = full.rfind('/');
    std::string dir = slash == std::string::npos ? "." : full.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (name.empty())
        return nullptr;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return nullptr;
    std::string match;
    while (struct dirent *e = ::readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            match = e->d_name;
            break;
        }
    }
    ::closedir(d);
    if (match.empty())
        return nullptr;
    std::string other = slash == std::string::npos ? match : full.substr(0, slash + 1) + match;
    stream = open_table_file(other.c_str(), mode);
    if (stream && found_path)
        *found_path = mem_strdup(other.c_str());
    return stream;
}

bool dbf_create(const char *path, const DbfFieldSpec *fields)
{
    FILE *stream = open_table_file(path, "wb");
    if (!stream)
        return false;
    // A failed write is the caller's to report (with errno): not the end of
    // the run.
    output_track(stream, path, true);
    set_stream_buffer(stream);
    uint32_t n = count_fields(fields);
    std::vector<DbfFieldDescriptor> descriptors;
    uint32_t record_size = build_descriptors(fields, n, descriptors);

    DbfHeader header;
    std::memset(&header, 0, sizeof header);
    time_t now = std::time(nullptr);
    struct tm tm_now;
    gmtime_r(&now, &tm_now);
    header.version = 3;
    header.year = static_cast<uint8_t>((tm_now.tm_year + 1900) % 100);
    header.month = static_cast<uint8_t>(tm_now.tm_mon + 1);
    header.day = static_cast<uint8_t>(tm_now.tm_mday);
    header.record_count = 0;
    header.header_size = static_cast<uint16_t>(32 * n + 34);
    header.record_size = static_cast<uint16_t>(record_size);

    static const uint8_t tail[3] = {0x0D, 0x00, DBF_END_BYTE};
    bool ok = checked_fwrite(&header, sizeof header, 1, stream) == 1;
    if (ok && n > 0)
        ok = checked_fwrite(descriptors.data(), sizeof(DbfFieldDescriptor), n, stream) == n;
    for (int i = 0; ok && i < 3; ++i)
        ok = checked_fwrite(&tail[i], 1, 1, stream) == 1;
    // No half-made table is left behind.
    return output_close_or_discard(stream, !ok);
}

DbfTable *dbf_open(const char *path, bool read_only)
{
    DbfTable *table = static_cast<DbfTable *>(mem_calloc(sizeof(DbfTable)));
    table->path = mem_strdup(path);
    char *found = nullptr;
    table->stream = dbf_fopen_any_case(path, read_only ? "rb" : "r+b", &found);
    if (!table->stream) {
        free_table(table);
        return nullptr;
    }
    // A table opened for writing is an output of the run: a write that
    // fails is named when it is closed.
    if (!read_only)
        output_track(table->stream, found ? found : path);
    std::free(found);
    set_stream_buffer(table->stream);
    FILE *s = table->stream;

    // A header shorter than 33 bytes, a record size of 0 or descriptors that
    // run past the end of the file make the table unreadable.
    if (std::fread(&table->header, sizeof(DbfHeader), 1, s) != 1 || table->header.header_size < 33 ||
        table->header.record_size == 0) {
        free_table(table);
        return nullptr;
    }
    table->field_count = (table->header.header_size - 33u) / 32u;
    table->fields = static_cast<DbfFieldDescriptor *>(
        mem_calloc(sizeof(DbfFieldDescriptor) * (table->field_count ? table->field_count : 1)));
    if (std::fseek(s, 32, SEEK_SET) != 0 ||
        (table->field_count &&
         std::fread(table->fields, sizeof(DbfFieldDescriptor), table->field_count, s) !=
             table->field_count)) {
        free_table(table);
        return nullptr;
    }
    uint32_t longest = 0;
    uint32_t offset = 1;
    for (uint32_t i = 0; i < table->field_count; ++i) {
        table->fields[i].offset = static_cast<uint16_t>(offset);
        offset += table->fields[i].length;
        longest = std::max<uint32_t>(longest, table->fields[i].length);
    }
    // Fields that do not fit the record would be read beyond the buffer.
    if (offset > table->header.record_size) {
        free_table(table);
        return nullptr;
    }
    table->record_buffer = static_cast<uint8_t *>(mem_calloc(table->header.record_size));
    table->field_buffer_size = std::max<uint32_t>(50, longest + 1);
    table->field_buffer = static_cast<char *>(mem_calloc(table->field_buffer_size));

    // Records begin right after the header; an end-of-file mark behind the
    // last record does not count.
    long p0 = table->header.header_size;
    if (std::fseek(s, p0, SEEK_SET) != 0 || std::fseek(s, 0, SEEK_END) != 0) {
        free_table(table);
        return nullptr;
    }
    long p1 = std::ftell(s);
    if (p1 < 0 || std::fseek(s, p0, SEEK_SET) != 0) {
        free_table(table);
        return nullptr;
    }
    table->file_record_count = p1 > p0 ? static_cast<uint32_t>((p1 - p0) / table->header.record_size) : 0;
    return table;
}

bool dbf_close(DbfTable *table)
{
    if (!table)
        return true;
    dbf_flush_header(table);
    bool ok = true;
    // A written table whose records or header could not all be written is
    // named with the reason (not while a stopped run unwinds).
    if (std::uncaught_exceptions() == 0 && output_error_deferred(table->stream))
        ok = output_close_reported(table->stream, table->path);
    else
        output_untrack(table->stream);
    free_table(table);
    return ok;
}

bool dbf_close_database(std::initializer_list<DbfTable **> tables, bool failed)
{
    // While a stopped run unwinds nothing is written or checked any more.
    bool unwinding = std::uncaught_exceptions() != 0;
    if (!unwinding)
        for (DbfTable **t : tables)
            if (*t && output_error_deferred((*t)->stream)) {
                dbf_flush_header(*t);
                if (std::fflush((*t)->stream) != 0 || std::ferror((*t)->stream))
                    failed = true;
            }
    bool ok = !failed;
    for (DbfTable **t : tables) {
        if (!*t)
            continue;
        // A table whose own writing failed is named by dbf_close; the others
        // of a failed database go without a message.
        if (failed && !unwinding && !std::ferror((*t)->stream) && output_error_deferred((*t)->stream)) {
            output_close_or_discard((*t)->stream, true);
            free_table(*t);
        } else if (!dbf_close(*t)) {
            ok = false;
        }
        *t = nullptr;
    }
    return ok;
}

bool dbf_check_structure(DbfTable *table, const DbfFieldSpec *fields)
{
    if (!table)
        return false;
    uint32_t n = count_fields(fields);
    if (n != table->field_count)
        return false;
    if (table->header.header_size != 32 * n + 34)
        return false;
    // A count of records beyond the end of the file marks a damaged table.
    if (table->header.record_count > table->file_record_count)
        return false;
    // A numeric field may be wider than its list says (numbers are never
    // cut; the writer widens the field instead).
    uint32_t record_size = 1;
    for (uint32_t i = 0; i < n; ++i) {
        const DbfFieldDescriptor &d = table->fields[i];
        char name[11] = {0};
        std::strncpy(name, fields[i].name, 10);
        if (std::memcmp(d.name, name, 10) != 0 || d.type != fields[i].type ||
            d.decimals != fields[i].decimals)
            return false;
        if (d.length != fields[i].length && !(d.type == 'N' && d.length > fields[i].length))
            return false;
        record_size += d.length;
    }
    return table->header.record_size == record_size;
}

bool dbf_read_record(DbfTable *table, void *buffer, uint32_t record)
{
    if (!table || record == 0 || record > table->header.record_count)
        return false;
    if (!dbf_flush_header(table))
        return false;
    if (!buffer)
        buffer = table->record_buffer;
    if (!(table->position_valid && record == table->current_record + 1)) {
        long position = table->header.header_size +
                        static_cast<long>(table->header.record_size) * (record - 1);
        if (!seek_to(table->stream, position))
            return false;
    }
    if (std::fread(buffer, table->header.record_size, 1, table->stream) != 1) {
        table->position_valid = 0;
        return false;
    }
    table->current_record = record;
    table->position_valid = 1;
    return true;
}

bool dbf_append_record(DbfTable *table, void *buffer)
{
    if (!table)
        return false;
    if (!buffer)
        buffer = table->record_buffer;
    table->position_valid = 0;
    FILE *s = table->stream;
    long position = table->header.header_size +
                    static_cast<long>(table->header.record_size) * table->header.record_count;
    if (!seek_to(s, position))
        return false;
    static_cast<uint8_t *>(buffer)[0] = ' ';
    if (checked_fwrite(buffer, table->header.record_size, 1, s) != 1)
        return false;
    // The header's count and the end byte follow when the table is next
    // read, written over, widened or closed: a run of appends then streams
    // through the buffer instead of seeking three times per record. Nothing
    // else uses the stream, so the file reads the same at every access.
    table->header.record_count++;
    table->header_pending = 1;
    table->current_record = table->header.record_count;
    return true;
}

bool dbf_flush_header(DbfTable *table)
{
    if (!table || !table->header_pending)
        return true;
    table->header_pending = 0;
    table->position_valid = 0;
    FILE *s = table->stream;
    // During an unwinding abort no write may end the run a second time.
    bool checked = std::uncaught_exceptions() == 0;
    auto put = [&](const void *data, size_t size) {
        return (checked ? checked_fwrite(data, size, 1, s) : std::fwrite(data, size, 1, s)) == 1;
    };
    long end = table->header.header_size +
               static_cast<long>(table->header.record_size) * table->header.record_count;
    static const uint8_t end_byte = DBF_END_BYTE;
    if (std::fseek(s, 0, SEEK_SET) != 0 || !put(&table->header, sizeof(DbfHeader)))
        return false;
    if (std::fseek(s, end, SEEK_SET) != 0 || !put(&end_byte, 1))
        return false;
    return true;
}

bool dbf_write_record(DbfTable *table, void *buffer, uint32_t record)
{
    if (!table || record == 0)
        return false;
    table->position_valid = 0;
    if (record > table->header.record_count)
        return dbf_append_record(table, buffer);
    if (!dbf_flush_header(table))
        return false;
    if (!buffer)
        buffer = table->record_buffer;
    long position = table->header.header_size +
                    static_cast<long>(table->header.record_size) * (record - 1);
    if (!seek_to(table->stream, position))
        return false;
    static_cast<uint8_t *>(buffer)[0] = ' ';
    if (checked_fwrite(buffer, table->header.record_size, 1, table->stream) != 1)
        return false;
    table->current_record = record;
    return true;
}

bool dbf_widen_field(DbfTable *table, uint32_t field_index, uint8_t new_length)
{
    if (!table || field_index >= table->field_count)
        return false;
    DbfFieldDescriptor &field = table->fields[field_index];
    if (new_length <= field.length)
        return true;
    uint32_t extra = new_length - field.length;
    uint32_t old_size = table->header.record_size;
    uint32_t new_size = old_size + extra;
    if (new_size > 0xFFFF)
        return false;
    if (!dbf_flush_header(table))
        return false;
    uint32_t count = table->header.record_count;
    uint32_t offset = field.offset;
    FILE *s = table->stream;

    // Read every record, then write the table again from its start: the file
    // only grows, so nothing of the old content remains behind the new one.
    std::vector<uint8_t> old_rows(static_cast<size_t>(old_size) * count);
    if (count && (std::fseek(s, table->header.header_size, SEEK_SET) != 0 ||
                  std::fread(old_rows.data(), old_size, count, s) != count))
        return false;
    auto widen_row = [&](const uint8_t *from, uint8_t *to) {
        // The text of an N field is right-aligned: the new blanks go in front.
        std::memcpy(to, from, offset);
        std::memset(to + offset, ' ', extra);
        std::memcpy(to + offset + extra, from + offset, old_size - offset);
    };
    std::vector<uint8_t> new_rows(static_cast<size_t>(new_size) * count);
    for (uint32_t r = 0; r < count; ++r)
        widen_row(&old_rows[static_cast<size_t>(r) * old_size], &new_rows[static_cast<size_t>(r) * new_size]);

    field.length = new_length;
    table->header.record_size = static_cast<uint16_t>(new_size);
    for (uint32_t i = field_index + 1; i < table->field_count; ++i)
        table->fields[i].offset = static_cast<uint16_t>(table->fields[i].offset + extra);

    std::vector<uint8_t> image(table->header.header_size);
    std::memcpy(image.data(), &table->header, sizeof(DbfHeader));
    for (uint32_t i = 0; i < table->field_count; ++i) {
        DbfFieldDescriptor d = table->fields[i];
        d.offset = 0;  // bytes 18-19 are 0 in the file
        std::memcpy(&image[32 + 32 * i], &d, sizeof d);
    }
    image[32 + 32 * table->field_count] = 0x0D;
    if (image.size() > 33 + 32 * table->field_count)
        image[33 + 32 * table->field_count] = 0x00;
    if (std::fseek(s, 0, SEEK_SET) != 0 || checked_fwrite(image.data(), image.size(), 1, s) != 1)
        return false;
    if (count && checked_fwrite(new_rows.data(), new_size, count, s) != count)
        return false;
    static const uint8_t end_byte = DBF_END_BYTE;
    if (checked_fwrite(&end_byte, 1, 1, s) != 1 || std::fflush(s) != 0)
        return false;

    // The row being assembled keeps its values.
    uint8_t *buffer = static_cast<uint8_t *>(mem_calloc(new_size));
    widen_row(table->record_buffer, buffer);
    std::free(table->record_buffer);
    table->record_buffer = buffer;
    if (new_length + 1u > table->field_buffer_size) {
        std::free(table->field_buffer);
        table->field_buffer_size = new_length + 1u;
        table->field_buffer = static_cast<char *>(mem_calloc(table->field_buffer_size));
    }
    table->position_valid = 0;
    table->file_record_count = count;
    return true;
}

bool dbf_put_field(DbfTable *table, const char *name, intptr_t value)
{
    if (!table || !name)
        return false;
    int index = find_field(table, name);
    if (index < 0)
        return false;
    DbfFieldDescriptor *field = &table->fields[index];
    if (field->type == 'N') {
        // The buffer holds at least 50 bytes: room for any value.
        int n = decimal_text(static_cast<int32_t>(value), table->field_buffer);
        if (n > field->length) {
            // Never cut a number: widen the field to the value's width.
            if (!dbf_widen_field(table, static_cast<uint32_t>(index), static_cast<uint8_t>(n)))
                return false;
            field = &table->fields[index];
            decimal_text(static_cast<int32_t>(value), table->field_buffer);
        }
    }
    uint8_t *start = table->record_buffer + field->offset;
    std::memset(start, ' ', field->length);
    if (field->type == 'C') {
        const char *text = reinterpret_cast<const char *>(value);
        size_t len = text ? std::strlen(text) : 0;
        std::memcpy(start, text, std::min<size_t>(len, field->length));
        return true;
    }
    if (field->type == 'N') {
        size_t len = std::strlen(table->field_buffer);
        size_t pad = len < field->length ? field->length - len : 0;
        std::memcpy(start + pad, table->field_buffer, std::min<size_t>(len, field->length));
        return true;
    }
    return false;
}

bool dbf_update_field(DbfTable *table, uint32_t record, const char *name, intptr_t value)
{
    if (!table || !name || find_field(table, name) < 0)
        return false;
    if (!dbf_read_record(table, nullptr, record))
        return false;
    if (!dbf_put_field(table, name, value))
        return false;
    return dbf_write_record(table, nullptr, record);
}

bool dbf_get_field(DbfTable *table, const char *name, void *output, uint32_t size)
{
    if (!table || !name || !output)
        return false;
    int index = find_field(table, name);
    if (index < 0)
        return false;
    const DbfFieldDescriptor &field = table->fields[index];
    const uint8_t *start = table->record_buffer + field.offset;
    if (field.type == 'C') {
        if (size == 0)
            return false;
        uint32_t k = std::min<uint32_t>(size - 1, field.length);
        char *out = static_cast<char *>(output);
        std::memcpy(out, start, k);
        out[k] = 0;
        trim_right(out);
        return true;
    }
    if (field.type == 'N') {
        std::memcpy(table->field_buffer, start, field.length);
        table->field_buffer[field.length] = 0;
        trim_right(table->field_buffer);
        if (!table->field_buffer[0])
            std::strcpy(table->field_buffer, "0");
        long value = std::strtol(table->field_buffer, nullptr, 10);
        uint32_t w = std::min<uint32_t>(size, field.length);
        if (w == 4) {
            uint32_t v = static_cast<uint32_t>(value);
            std::memcpy(output, &v, 4);
        } else if (w == 2) {
            uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(output, &v, 2);
        } else if (w == 1) {
            *static_cast<uint8_t *>(output) = static_cast<uint8_t>(value);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

std::string dbf_table_path(const char *default_name, const char *suffix)
{
    std::string result;
    std::string name;
    std::string directory;
    if (database_base) {
        // No drive letters on this platform: the base is a directory part
        // (up to the last "/") and a name part whose extension is dropped.
        std::string base = database_base;
        size_t slash = base.rfind('/');
        directory = slash == std::string::npos ? "" : base.substr(0, slash + 1);
        name = slash == std::string::npos ? base : base.substr(slash + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
        if (name.size() > 6)
            name.erase(6);
    }
    if (!name.empty())
        result = directory + name + (suffix ? suffix : "");
    else
        result = default_name ? default_name : "";
    return result;
}

DbfTable *dbf_open_table(const DbfFieldSpec *fields, const char *default_name, const char *suffix,
                         int mode)
{
    std::string name = dbf_table_path(default_name, suffix);
    const char *path = name.c_str();
    if (mode == DBF_MODE_CREATE && !dbf_create(path, fields)) {
        msg_printf("error: cannot create database file %s: %s\n", path, output_error_text(path, errno).c_str());
        output_failed = true;
        return nullptr;
    }
    DbfTable *table = dbf_open(path);
    if (!table) {
        msg_printf("error: cannot open database file %s\n", path);
        return nullptr;
    }
    // A table this run made is removed again when its writing fails.
    if (mode == DBF_MODE_CREATE)
        output_track(table->stream, path, true);
    if (mode == DBF_MODE_CHECK && !dbf_check_structure(table, fields)) {
        dbf_close(table);
        msg_printf("error: internal structure database file %s incorrect\n", path);
        return nullptr;
    }
    return table;
}

bool dbf_source_changed(const char *directory, const char *name, uint32_t stored_key,
                        uint32_t stored_size)
{
    uint32_t key = 0, size = 0;
    if (!file_time_key(join_path(directory, name), key, size))
        return false;
    if (stored_size != size)
        return true;
    if (key_within(stored_key, key) || key_within(stored_key, key - 3600u) ||
        key_within(stored_key, key + 3600u))
        return false;
    return true;
}

void dbf_touch_source_info(DbfTable *table, uint32_t record, const char *directory,
                           const char *name, uint32_t *out_key, uint32_t *out_size)
{
    std::string path = join_path(directory, name);
    uint32_t key = 0, size = 0;
    if (!file_time_key(path, key, size))
        return;
    if (!dbf_read_record(table, nullptr, record))
        return;
    if (out_key)
        *out_key = key;
    if (out_size)
        *out_size = size;
    dbf_update_field(table, record, "FTIME", static_cast<intptr_t>(static_cast<int32_t>(key)));
    dbf_update_field(table, record, "SIZE", static_cast<intptr_t>(static_cast<int32_t>(size)));
    msg_printf("file %s not up-to-date, information touched!\n", path.c_str());
}
