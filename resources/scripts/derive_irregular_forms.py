#!/usr/bin/env python3
"""Derives words_en_irregular.txt: English verbs and nouns whose past or plural is irregular.

A regular ending put on such a word ("teached", "seeked", "funguses") is a misspelling of its
irregular form ("taught", "sought", "fungi"), which lies too many edits away for the spell
checker's candidate search to find. WordNet's exception lists (Debian wordnet-base,
verb.exc and noun.exc) pair each inflected form its rules cannot make with its base form;
this keeps the pairs whose form is not a regular inflection after all (WordNet lists doubled
consonants and the like too) and whose two words the American hunspell dictionary accepts
(words_en_forms.txt, derived first by derive_spelling_forms.py).

Each line: v or n, the irregular form, its base ("v taught teach", "n fungi fungus").

Usage: derive_irregular_forms.py [--wordnet DIR]   (default /usr/share/wordnet)
"""
import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
FORMS = os.path.join(RESOURCES, "words_en_forms.txt")
OUT = os.path.join(RESOURCES, "words_en_irregular.txt")


def regular_verb_form(form, base):
    # Every "-ing" form is regular, whatever WordNet lists for a doubled consonant.
    if form.endswith("ing"):
        return True
    forms = {base + "ed", base + "d", base + base[-1] + "ed", base + "s", base + "es"}
    if base.endswith("y"):
        forms |= {base[:-1] + "ied", base[:-1] + "ies"}
    if base.endswith("c"):
        forms.add(base + "ked")
    return form in forms


def regular_noun_form(form, base):
    forms = {base + "s", base + "es"}
    if base.endswith("y"):
        forms.add(base[:-1] + "ies")
    return form in forms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wordnet", default="/usr/share/wordnet")
    args = parser.parse_args()
    with open(FORMS, encoding="utf-8") as f:
        accepted = {line.strip() for line in f}
    pairs = set()
    for kind, name, regular in (("v", "verb.exc", regular_verb_form),
                                ("n", "noun.exc", regular_noun_form)):
        with open(os.path.join(args.wordnet, name), encoding="utf-8") as f:
            for line in f:
                fields = line.split()
                if len(fields) != 2:
                    continue
                form, base = fields
                if not (form.isalpha() and base.isalpha() and form.islower() and base.islower()):
                    continue
                if form == base or regular(form, base):
                    continue
                if form in accepted and base in accepted:
                    pairs.add((kind, form, base))
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        for kind, form, base in sorted(pairs):
            f.write(f"{kind} {form} {base}\n")


if __name__ == "__main__":
    main()
