#!/usr/bin/python3
"""Writes a product package for the installer: a ZIP archive of deflated entries.

   make_package.py OUTPUT NAME=FILE...

Each NAME is the entry name as the installer maps it ("{app}/converter.exe"), FILE the file whose
bytes it carries. Entries keep the given order and are marked as written on Windows with the
archive attribute, so that unpacking gives plain files.
"""
import os
import sys
import zipfile

ARCHIVE_ATTRIBUTE = 0x20


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with zipfile.ZipFile(sys.argv[1] + ".tmp", "w", zipfile.ZIP_DEFLATED) as archive:
        for pair in sys.argv[2:]:
            name, _, source = pair.partition("=")
            if not name.startswith("{app}/") or not source:
                sys.exit("bad entry: " + pair)
            entry = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            entry.create_system = 0
            entry.external_attr = ARCHIVE_ATTRIBUTE
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(source, "rb") as f:
                archive.writestr(entry, f.read())
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])


if __name__ == "__main__":
    main()
