/*
 * Formats failure reports, writes them to standard error and ends the process. Reporting alone
 * returns to the caller; the two exit functions write their line and then go through end_process,
 * the single way out.
 */
#include "platform/fatal_exit.h"

#include "platform/unblocked_lines.h"

#include <cstdio>
#include <string>
#include <cstdlib>

namespace tallygrove {
namespace {

void write_line(std::string const& line)
{
    // Standard output goes first, so that where both streams share a terminal the report follows
    // the output before it.
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string format_report(std::string_view message, std::string_view detail, SourcePlace where)
{
    std::string line(message);
    if (!detail.empty()) {
        line += ": ";
        line += detail;
    }
    line += " (at ";
    line += where.file;
    line += ':';
    line += std::to_string(where.line);
    line += ')';
    return line;
}

}

void report_failure(std::string_view message, std::string_view detail, SourcePlace where)
{
    write_line(format_report(message, detail, where));
}

void exit_with_failure(std::string_view message, std::string_view detail, SourcePlace where)
{
    report_failure(message, detail, where);
    end_process(fatal_exit_code);
}

void exit_with_line(std::string_view line)
{
    write_line(std::string(line));
    end_process(fatal_exit_code);
}

void end_process(int code)
{
    // Lines written without waiting get a moment to go out; a stream that
    // nobody reads must not keep the process alive.
    static_cast<void>(drain_standard_error_lines(std::chrono::milliseconds(500)));
    // _Exit runs no exit handlers and need not flush the C streams, so that is done here.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}
