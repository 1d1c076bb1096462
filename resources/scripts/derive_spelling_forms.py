#!/usr/bin/env python3
"""Derives words_en_forms.txt: every word form the English hunspell dictionary accepts.

hunspell's en_US.dic holds stems with affix flags; the spell checker's candidate index needs
the forms themselves. hunspell's own `unmunch` (Debian hunspell-tools) applies the affix rules;
this keeps the forms made of letters and apostrophes, as written, sorted and de-duplicated.
The Hebrew dictionary's forms are already in words_he.txt (see derive_word_lists.py).

Usage: derive_spelling_forms.py [--dictionaries DIR]   (default /usr/share/hunspell)
"""
import argparse
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "words_en_forms.txt")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dictionaries", default="/usr/share/hunspell")
    args = parser.parse_args()
    base = os.path.join(args.dictionaries, "en_US")
    result = subprocess.run(["unmunch", base + ".dic", base + ".aff"], check=True,
                            capture_output=True)
    forms = set()
    for line in result.stdout.decode("utf-8").splitlines():
        word = line.strip()
        if re.fullmatch(r"[A-Za-z]+(?:'[A-Za-z]+)*", word):
            forms.add(word)
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        for word in sorted(forms):
            f.write(word + "\n")


if __name__ == "__main__":
    main()
