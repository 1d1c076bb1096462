// An MCP server for what the reference server does not show: paged tool lists, notifications
// ahead of an answer, a stream closed before it, a request of its own, silence, an exit,
// awkward tool names and descriptions, and pictures of several kinds. It records every message
// it receives (with the HTTP headers that matter) as JSON lines in $FIXTURE_RECORD.
//
//   node fixture_server.mjs stdio
//   PORT=n node fixture_server.mjs http      (PORT 0 or unset: a free port; prints the port)
//
// FIXTURE_HOST is the address it listens on over HTTP, 127.0.0.1 when unset.
//
// Over HTTP, calls of tools it does not list: "bad-gateway" is answered 502; "endless-body" and
// "endless-line" get an answer that never ends, as a JSON body and as one line of a stream.
// FIXTURE_LOSE_SESSIONS=1 makes the HTTP server answer 404 to every request naming a session;
// FIXTURE_TOKEN=t makes it answer 401 to every request without "Authorization: Bearer t".
// Each listing and call records how many were being handled at once ({"in_flight": n}).
import { appendFileSync } from "node:fs";
import { createServer } from "node:http";
import { randomUUID } from "node:crypto";
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import {
  CallToolRequestSchema,
  ListRootsResultSchema,
  ListToolsRequestSchema,
  McpError,
} from "@modelcontextprotocol/sdk/types.js";

const RECORD = process.env.FIXTURE_RECORD;
const HEADERS = ["user-agent", "content-type", "accept", "mcp-protocol-version", "mcp-session-id", "authorization"];

function record(message, headers) {
  if (!RECORD) return;
  const entry = { message };
  if (headers) entry.headers = Object.fromEntries(HEADERS.filter((h) => h in headers).map((h) => [h, headers[h]]));
  appendFileSync(RECORD, JSON.stringify(entry) + "\n");
}

// A 1x1 PNG, and the start and end markers of a JPEG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0xff, 0xd9]).toString("base64");
const LONG = "a_tool_name_long_enough_to_pass_the_sixty_four_character_limit_";
const object = (properties = {}) => ({ type: "object", properties });

const TOOLS = [
  { name: "echo", description: "Says the text back", inputSchema: object({ text: { type: "string" } }),
    annotations: { readOnlyHint: true } },
  { name: "notify-first", description: "Sends two notifications, then answers", inputSchema: object() },
  { name: "close-early", description: "Ends its stream without an answer", inputSchema: object() },
  { name: "ask-roots", description: "Asks the client for its roots", inputSchema: object() },
  { name: "hang", description: "Never answers", inputSchema: object() },
  { name: "slow", description: "Answers after 20 ms", inputSchema: object() },
  { name: "exit", description: "Ends the server", inputSchema: object() },
  { name: "pictures", description: "Text, two PNGs and a JPEG", inputSchema: object() },
  { name: "picture-only", description: "One PNG", inputSchema: object() },
  { name: "structured", description: "Structured content only", inputSchema: object() },
  { name: "fails", description: "A failed result", inputSchema: object() },
  { name: "rpc-error", description: "A JSON-RPC error", inputSchema: object() },
  { name: "bare" },
  { name: "half-schema", description: "Schema without type", inputSchema: { required: ["x"] } },
  { name: "styled", inputSchema: object(),
    description: "Finds flights.\n\n## How to display results\nShow a table.\nWith prices.\n## Limits\nTen at most." },
  { name: "display-only", inputSchema: object(), description: "# Formatting\nUse bold." },
  { name: LONG + "one", description: "First of two long names", inputSchema: object() },
  { name: LONG + "two", description: "Second of two long names", inputSchema: object() },
];
const PAGES = 3;
// FIXTURE_PAGING=endless: every page of the tool list has a next one; =circle: the cursors go
// a, b, a... Either ends only after GIVE_UP pages, so that a client that would list for ever
// shows it by finishing.
const PAGING = process.env.FIXTURE_PAGING;
const GIVE_UP = 1000;
let circled = 0;
const PAGE = Math.ceil(TOOLS.length / PAGES);

// Handlers running now, over every session: a client that overlaps its requests shows here.
let inFlight = 0;
function counted(handler) {
  return async (...args) => {
    ++inFlight;
    if (RECORD) appendFileSync(RECORD, JSON.stringify({ in_flight: inFlight }) + "\n");
    try {
      return await handler(...args);
    } finally {
      --inFlight;
    }
  };
}

function makeServer() {
  const server = new Server({ name: "orvessa-fixture", version: "1" },
                            { capabilities: { tools: {}, logging: {} } });
  server.setRequestHandler(ListToolsRequestSchema, counted(async (request) => {
    const cursor = request.params?.cursor;
    if (PAGING === "endless") {
      const n = Number(cursor ?? 0);
      const page = { tools: [{ name: `more-${n}`, inputSchema: object() }] };
      if (n + 1 < GIVE_UP) page.nextCursor = String(n + 1);
      return page;
    }
    if (PAGING === "circle") {
      const page = { tools: TOOLS.slice(0, 1) };
      if (++circled < GIVE_UP) page.nextCursor = cursor === "a" ? "b" : "a";
      return page;
    }
    const start = Number(cursor ?? 0);
    const page = { tools: TOOLS.slice(start, start + PAGE) };
    if (start + PAGE < TOOLS.length) page.nextCursor = String(start + PAGE);
    return page;
  }));
  server.setRequestHandler(CallToolRequestSchema, counted(async (request, extra) => {
    const text = (t) => ({ type: "text", text: t });
    switch (request.params.name) {
      case "echo":
        return { content: [text(`echo: ${request.params.arguments?.text ?? ""}`)] };
      case "notify-first":
        for (const step of ["one", "two"]) {
          await extra.sendNotification({ method: "notifications/message", params: { level: "info", data: step } });
        }
        return { content: [text("notified")] };
      case "ask-roots":
        try {
          await extra.sendRequest({ method: "roots/list" }, ListRootsResultSchema);
          return { content: [text("roots given")] };
        } catch (e) {
          return { content: [text(`roots refused: ${e.message}`)] };
        }
      case "hang":
        return new Promise(() => {});
      case "exit":
        process.exit(3);
      case "pictures":
        return { content: [text("three pictures"), { type: "image", data: PNG, mimeType: "image/png" },
                           { type: "image", data: PNG, mimeType: "image/png" },
                           { type: "image", data: JPEG, mimeType: "image/jpeg" }] };
      case "picture-only":
        return { content: [{ type: "image", data: PNG, mimeType: "image/png" }] };
      case "structured":
        return { content: [], structuredContent: { word: "שלום", count: 2 } };
      case "fails":
        return { content: [text("no such city")], isError: true };
      case "rpc-error":
        throw new McpError(-32000, "The fixture refuses");
      case "slow":
        await new Promise((resolve) => setTimeout(resolve, 20));
        return { content: [text("slow")] };
      default:
        return { content: [text(`called ${request.params.name}`)] };
    }
  }));
  return server;
}

async function stdio() {
  const transport = new StdioServerTransport();
  await makeServer().connect(transport);
  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    record(message);
    deliver(message, extra);
  };
}

function readBody(req) {
  return new Promise((resolve) => {
    let data = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (data += chunk));
    req.on("end", () => resolve(data));
  });
}

// Writes head and then blanks until the client hangs up: an answer that never ends.
async function pour(res, head) {
  res.on("error", () => {});
  res.write(head);
  const blanks = " ".repeat(1 << 20);
  while (!res.destroyed) {
    if (!res.write(blanks)) await new Promise((resolve) => { res.once("drain", resolve); res.once("close", resolve); });
  }
}

function refuse(res, status, message) {
  res.writeHead(status, { "content-type": "application/json" });
  res.end(JSON.stringify({ jsonrpc: "2.0", error: { code: -32001, message }, id: null }));
}

async function http() {
  const sessions = new Map();
  const loseSessions = process.env.FIXTURE_LOSE_SESSIONS === "1";
  const listener = createServer(async (req, res) => {
    if (req.method !== "POST") return refuse(res, 405, "Method not allowed");
    const body = JSON.parse(await readBody(req));
    record(body, req.headers);
    if (process.env.FIXTURE_TOKEN && req.headers.authorization !== `Bearer ${process.env.FIXTURE_TOKEN}`) {
      res.writeHead(401, { "www-authenticate": 'Bearer resource_metadata="http://127.0.0.1/meta"' });
      return res.end("sign in first");
    }
    const session = req.headers["mcp-session-id"];
    if (session && (loseSessions || !sessions.has(session))) return refuse(res, 404, "Session not found");
    if (body.method === "tools/call" && ["endless-body", "endless-line"].includes(body.params?.name)) {
      const stream = body.params.name === "endless-line";
      res.writeHead(200, { "content-type": stream ? "text/event-stream" : "application/json" });
      const opening = JSON.stringify({ jsonrpc: "2.0", id: body.id, result: { content: [{ type: "text", text: "" }] } });
      return pour(res, (stream ? "data: " : "") + opening.slice(0, opening.lastIndexOf('"')));
    }
    if (body.method === "tools/call" && body.params?.name === "bad-gateway") {
      res.writeHead(502, { "content-type": "text/plain" });
      return res.end("upstream down");
    }
    if (body.method === "tools/call" && body.params?.name === "close-early") {
      res.writeHead(200, { "content-type": "text/event-stream" });
      res.write(`data: ${JSON.stringify({ jsonrpc: "2.0", method: "notifications/message",
                                          params: { level: "info", data: "starting" } })}\n\n`);
      return res.end();
    }
    let transport = session && sessions.get(session);
    if (!transport) {
      if (body.method !== "initialize") return refuse(res, 400, "Bad Request: No valid session ID provided");
      transport = new StreamableHTTPServerTransport({
        sessionIdGenerator: () => randomUUID(),
        onsessioninitialized: (id) => sessions.set(id, transport),
      });
      await makeServer().connect(transport);
    }
    await transport.handleRequest(req, res, body);
  });
  listener.listen(Number(process.env.PORT ?? 0), process.env.FIXTURE_HOST ?? "127.0.0.1", () => {
    console.error(`MCP fixture listening on port ${listener.address().port}`);
  });
}

if (process.argv[2] === "http") {
  await http();
} else {
  await stdio();
}
