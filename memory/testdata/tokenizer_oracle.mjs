// Reference ids for the tokenizer tests: node tokenizer_oracle.mjs <library .mjs> <tokenizer.json>
// reads a JSON array of texts on standard input and prints one JSON array of ids per text.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const { Tokenizer } = await import(pathToFileURL(process.argv[2]).href);
const tokenizer = new Tokenizer(JSON.parse(readFileSync(process.argv[3], "utf8")), {});
for (const text of JSON.parse(readFileSync(0, "utf8"))) {
  console.log(JSON.stringify(tokenizer.encode(text).ids));
}
