"""The program's own reports on its standard error, apart from what the libraries log there.

GLib's default log handler writes a library's messages to the same stream, in a form of its own,
and puts a blank line before each warning or worse. Which ones come depends on the machine (no
accessibility bus, a session bus that starts no services, a missing GTK module), so a test that
reads the program's reports reads them through program_reports(), never the raw text."""

import re

# GLib's form of a log line: "(tallygrove:123): Gtk-WARNING **: 10:00:00.000: ..." from a domain,
# "** (WebKitWebProcess:2): WARNING **: 09:24:22.602: ..." without one, and
# "Gtk-Message: 10:00:00.000: ..." for a message. The time stamp is part of the form, so no report
# of the program's can be taken for one.
LIBRARY_LOG = re.compile(r"^(\*\* )?(\([^()]*:\d+\): )?([\w.-]+-)?"
                         r"(ERROR|CRITICAL|WARNING|Message|INFO|DEBUG)( \*\*)?: "
                         r"\d{2}:\d{2}:\d{2}\.\d{3}: ")


def is_library_log(line):
    return bool(LIBRARY_LOG.match(line))


def program_reports(text):
    """The lines of text without the libraries' log lines and the blank lines next to them. Any
    other line stays, a blank one included, so that nothing the program writes goes unseen."""
    lines = text.splitlines()
    library = [is_library_log(line) for line in lines]

    def next_to_library(index):
        return any(0 <= i < len(lines) and library[i] for i in (index - 1, index + 1))

    return [line for index, line in enumerate(lines)
            if not library[index] and not (line == "" and next_to_library(index))]


def find_report(reports, pattern):
    """The first of the report lines that pattern (a regular expression) finds itself in, or None.
    Anchor it with ^ and $ to hold a whole line."""
    return next((line for line in reports if re.search(pattern, line)), None)
