"""The engine's files in a profile folder, read without changing them."""

SQLITE_MAGIC = b"SQLite format 3\0"


def sqlite_databases(folder):
    """Every SQLite database file under folder, in a stable order, told by its header.

    The engine's network process may still be closing its databases after the program has ended,
    so a journal or shared-memory file can vanish between the listing and the read; such a file
    is no database and is passed over."""
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        try:
            with open(path, "rb") as file:
                header = file.read(len(SQLITE_MAGIC))
        except FileNotFoundError:
            continue
        if header == SQLITE_MAGIC:
            yield path
