// An OAuth 2.1 authorization server in front of an MCP server, both on one loopback port, for
// the sign-in tests: the SDK's auth router (authorization-server metadata, dynamic client
// registration, /authorize, /token with its PKCE check), protected-resource metadata, and the
// SDK's bearer guard before a Streamable HTTP server with one tool, "whoami". The provider
// approves every sign-in at once (no login page) and gives refresh tokens.
//
//   PORT=n node oauth_server.mjs      (PORT 0 or unset: a free port; prints the port)
//
// Switches (environment):
//   OAUTH_RECORD=file       every request as a JSON line as it is answered: method, path, raw
//                           query, body, authorization header, status; {"held": true} when a
//                           token request starts waiting
//   OAUTH_LIFETIME=s        the expires_in of every token answer (default 3600)
//   OAUTH_NO_REGISTRATION=1 no registration endpoint
//   OAUTH_CLIENT_ID=id      a client made on the "site" beforehand, with the redirect
//                           http://127.0.0.1:33418/callback (and OAUTH_CLIENT_SECRET, if set)
//   OAUTH_NO_METADATA=1     no well-known document at all, and no resource_metadata in the
//                           challenge
//   OAUTH_PATH_ONLY=1       the documents only at their path-inserted addresses (the issuer
//                           then has the path /auth), and no resource_metadata in the challenge
//   OAUTH_DENY=error        every sign-in is denied with that error
//   OAUTH_BARE=1            token answers carry neither refresh_token nor expires_in
//
// Controls, POSTed by a test: /control/revoke-access (every access token given so far is
// refused), /control/refuse-refresh (every refresh token given so far is refused),
// /control/hold-token (token requests wait until /control/release).
import { appendFileSync } from "node:fs";
import { randomBytes, randomUUID } from "node:crypto";
import express from "express";
import { mcpAuthRouter, createOAuthMetadata } from "@modelcontextprotocol/sdk/server/auth/router.js";
import { metadataHandler } from "@modelcontextprotocol/sdk/server/auth/handlers/metadata.js";
import { requireBearerAuth } from "@modelcontextprotocol/sdk/server/auth/middleware/bearerAuth.js";
import { InvalidGrantError, InvalidTokenError } from "@modelcontextprotocol/sdk/server/auth/errors.js";
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { CallToolRequestSchema, ListToolsRequestSchema } from "@modelcontextprotocol/sdk/types.js";

const env = process.env;
const on = (name) => env[name] === "1";
const LIFETIME = Number(env.OAUTH_LIFETIME ?? 3600);
const token = () => randomBytes(16).toString("hex");

const clients = new Map();
if (env.OAUTH_CLIENT_ID) {
  clients.set(env.OAUTH_CLIENT_ID, {
    client_id: env.OAUTH_CLIENT_ID,
    client_secret: env.OAUTH_CLIENT_SECRET || undefined,
    redirect_uris: ["http://127.0.0.1:33418/callback"],
    token_endpoint_auth_method: env.OAUTH_CLIENT_SECRET ? "client_secret_post" : "none",
  });
}
const clientsStore = { getClient: async (id) => clients.get(id) };
if (!on("OAUTH_NO_REGISTRATION")) {
  clientsStore.registerClient = async (client) => {
    clients.set(client.client_id, client);
    return client;
  };
}

const codes = new Map();          // code → {clientId, params}
const accessTokens = new Map();   // token → {clientId, resource}
const refreshTokens = new Map();  // token → {clientId, resource}

function issue(clientId, resource, bare) {
  const access = token();
  accessTokens.set(access, { clientId, resource });
  const answer = { access_token: access, token_type: "bearer" };
  if (!bare) {
    const refresh = token();
    refreshTokens.set(refresh, { clientId, resource });
    answer.refresh_token = refresh;
    answer.expires_in = LIFETIME;
  }
  return answer;
}

const provider = {
  get clientsStore() { return clientsStore; },
  async authorize(client, params, res) {
    const target = new URL(params.redirectUri);
    if (env.OAUTH_DENY) {
      target.searchParams.set("error", env.OAUTH_DENY);
    } else {
      const code = token();
      codes.set(code, { clientId: client.client_id, params });
      target.searchParams.set("code", code);
    }
    if (params.state) target.searchParams.set("state", params.state);
    res.redirect(302, target.href);
  },
  async challengeForAuthorizationCode(client, code) {
    const given = codes.get(code);
    if (!given || given.clientId !== client.client_id) throw new InvalidGrantError("Unknown code");
    return given.params.codeChallenge;
  },
  async exchangeAuthorizationCode(client, code, _verifier, redirectUri, resource) {
    const given = codes.get(code);
    if (!given || given.clientId !== client.client_id) throw new InvalidGrantError("Unknown code");
    if (redirectUri !== given.params.redirectUri) throw new InvalidGrantError("Another redirect");
    codes.delete(code);
    return issue(client.client_id, resource?.href, on("OAUTH_BARE"));
  },
  async exchangeRefreshToken(client, refresh, _scopes, resource) {
    const given = refreshTokens.get(refresh);
    if (!given || given.clientId !== client.client_id) throw new InvalidGrantError("Refused refresh token");
    return issue(client.client_id, resource?.href ?? given.resource, on("OAUTH_BARE"));
  },
  async verifyAccessToken(access) {
    const given = accessTokens.get(access);
    if (!given) throw new InvalidTokenError("Unknown or revoked token");
    // The program's own clock decides when to refresh; this server never lets a token run out.
    return { token: access, clientId: given.clientId, scopes: [], expiresAt: Date.now() / 1000 + 86400 };
  },
};

function makeServer() {
  const server = new Server({ name: "orvessa-oauth-fixture", version: "1" }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({
    tools: [{ name: "whoami", description: "Says who signed in", inputSchema: { type: "object", properties: {} } }],
  }));
  server.setRequestHandler(CallToolRequestSchema, async (_request, extra) => ({
    content: [{ type: "text", text: `signed in as ${extra.authInfo?.clientId ?? "nobody"}` }],
  }));
  return server;
}

const app = express();
const listener = app.listen(Number(env.PORT ?? 0), "127.0.0.1", () => {
  const port = listener.address().port;
  const root = `http://127.0.0.1:${port}`;
  const mcpUrl = new URL(`${root}/mcp`);
  const issuerUrl = new URL(on("OAUTH_PATH_ONLY") ? `${root}/auth` : root);
  const metadata = createOAuthMetadata({ provider, issuerUrl });

  const record = (entry) => env.OAUTH_RECORD && appendFileSync(env.OAUTH_RECORD, JSON.stringify(entry) + "\n");
  // Each request as its answer starts, before the client can see it, with its body as the
  // parsers read it (fields in the order sent).
  app.use((req, res, next) => {
    const writeHead = res.writeHead;
    res.writeHead = function (status, ...rest) {
      const url = req.originalUrl;
      const form = (req.headers["content-type"] ?? "").startsWith("application/x-www-form-urlencoded");
      const body = req.body === undefined ? "" : form ? new URLSearchParams(req.body).toString() : JSON.stringify(req.body);
      record({ method: req.method, path: url.split("?")[0], query: url.includes("?") ? url.slice(url.indexOf("?") + 1) : "",
               body, authorization: req.headers.authorization ?? null, status });
      res.writeHead = writeHead;
      return writeHead.call(this, status, ...rest);
    };
    next();
  });

  let held = null;  // a promise token requests wait on, and its release
  app.post("/control/revoke-access", (_req, res) => { accessTokens.clear(); res.end("ok"); });
  app.post("/control/refuse-refresh", (_req, res) => { refreshTokens.clear(); res.end("ok"); });
  app.post("/control/hold-token", (_req, res) => {
    let release;
    held = { promise: new Promise((resolve) => (release = resolve)), release: () => release() };
    res.end("ok");
  });
  app.post("/control/release", (_req, res) => { held?.release(); held = null; res.end("ok"); });
  app.use("/token", async (_req, _res, next) => {
    if (held) {
      record({ held: true });
      await held.promise;
    }
    next();
  });

  if (on("OAUTH_NO_METADATA")) {
    app.use("/.well-known", (_req, res) => res.status(404).end());
  } else if (on("OAUTH_PATH_ONLY")) {
    app.use("/.well-known/oauth-authorization-server/auth", metadataHandler(metadata));
    app.get(["/.well-known/oauth-authorization-server", "/.well-known/oauth-protected-resource"],
            (_req, res) => res.status(404).end());
  }
  app.use(mcpAuthRouter({ provider, issuerUrl, resourceServerUrl: mcpUrl }));

  const advertised = !on("OAUTH_NO_METADATA") && !on("OAUTH_PATH_ONLY");
  const guard = requireBearerAuth({
    verifier: provider,
    resourceMetadataUrl: advertised ? `${root}/.well-known/oauth-protected-resource/mcp` : undefined,
  });
  const sessions = new Map();
  app.post("/mcp", express.json(), guard, async (req, res) => {
    const session = req.headers["mcp-session-id"];
    let transport = session && sessions.get(session);
    if (!transport) {
      transport = new StreamableHTTPServerTransport({
        sessionIdGenerator: () => randomUUID(),
        onsessioninitialized: (id) => sessions.set(id, transport),
      });
      await makeServer().connect(transport);
    }
    await transport.handleRequest(req, res, req.body);
  });
  console.error(`OAuth fixture listening on port ${port}`);
});
