#!/usr/bin/env python3
# A system program stand-in for tests: started as `fake_program.py <script.json> <argv...>`
# by the wrapper that the program table names. It appends {"program", "argv", "stdin"} as
# one JSON line to the script's log, then answers with the first answer whose "argvContains"
# (when given) is part of some argument and whose "argvHas" (when given) is one argument
# exactly: its "stdout", "stderr" and "status". An answer's "sh", when given, then runs as a
# shell script with the run's arguments as its positional parameters (a fake that writes the
# file it is told to, or hangs), and its status is the run's.
import json
import select
import subprocess
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        script = json.load(f)
    argv = sys.argv[2:]
    # A caller that pipes input closes it once written; one that never does is not waited for.
    stdin = ""
    if sys.stdin is not None and not sys.stdin.isatty() and select.select([sys.stdin], [], [], 1)[0]:
        stdin = sys.stdin.read()
    with open(script["log"], "a", encoding="utf-8") as log:
        log.write(json.dumps({"program": script["program"], "argv": argv, "stdin": stdin},
                             ensure_ascii=False) + "\n")
    for answer in script.get("answers", []):
        needle = answer.get("argvContains")
        exact = answer.get("argvHas")
        if (needle is None or any(needle in arg for arg in argv)) and (exact is None or exact in argv):
            sys.stdout.write(answer.get("stdout", ""))
            sys.stderr.write(answer.get("stderr", ""))
            if "sh" in answer:
                sys.stdout.flush()
                sys.stderr.flush()
                return subprocess.call(["/bin/sh", "-c", answer["sh"], "fake"] + argv)
            return answer.get("status", 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
