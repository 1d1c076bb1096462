#!/usr/bin/env python3
"""A Spotlight search stand-in for tests, started as `fake_mdfind.py -onlyin <folder> <query>`:
it walks the folder (hidden folders and links included, links not followed) and prints the
path of every file that answers, one a line, in a fixed order.

- The recent-files query, "... $time.today(-N) ...", answers with the files used (accessed) or
  changed (modified) since the start of the day N days before today, in local time.
- Any other query answers with the files whose name or text holds every word of it, ignoring
  case; a word "kind:<ext>" asks for that file extension instead.
"""
import datetime
import os
import re
import sys


def files(folder):
    for top, folders, names in os.walk(folder):
        folders.sort()
        for name in sorted(names):
            yield os.path.join(top, name)


def recent(path, since):
    try:
        status = os.stat(path)
    except OSError:
        return False
    return status.st_atime >= since or status.st_mtime >= since


def holds(path, word):
    if word.startswith("kind:"):
        return path.lower().endswith("." + word[5:])
    if word in os.path.basename(path).lower():
        return True
    try:
        with open(path, "rb") as f:
            return word in f.read().decode("utf-8", "replace").lower()
    except OSError:
        return False


def main():
    args = sys.argv[1:]
    if len(args) != 3 or args[0] != "-onlyin":
        sys.stderr.write("mdfind: usage: mdfind -onlyin <folder> <query>\n")
        return 1
    folder, query = args[1], args[2]
    days = re.search(r"\$time\.today\(-(\d+)\)", query)
    if days:
        today = datetime.datetime.now().replace(hour=0, minute=0, second=0, microsecond=0)
        since = (today - datetime.timedelta(days=int(days.group(1)))).timestamp()
        found = [path for path in files(folder) if recent(path, since)]
    else:
        words = query.lower().split()
        found = [path for path in files(folder) if words and all(holds(path, word) for word in words)]
    for path in found:
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
