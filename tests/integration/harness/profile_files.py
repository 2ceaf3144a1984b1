"""The engine's files in a profile folder, read without changing them."""

SQLITE_MAGIC = b"SQLite format 3\0"


def sqlite_databases(folder):
    """Every SQLite database file under folder, in a stable order, told by its header."""
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        with open(path, "rb") as file:
            if file.read(len(SQLITE_MAGIC)) == SQLITE_MAGIC:
                yield path
