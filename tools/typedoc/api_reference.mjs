// Writes the page API's reference with TypeDoc, each method marked with what the compiled
// permission set answers the front end's page in the main window:
//   node api_reference.mjs --package <staged @velmora/shell-api> --out <folder>
// Which commands a method sends is seen, not written down: every method runs once over the
// package's mockShell(), which records the commands; their answers come from the package's
// permission table, which tools/permission_table writes from the compiled set.
import { spawnSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { parseArgs } from 'node:util'
import ts from 'typescript'

const here = dirname(fileURLToPath(import.meta.url))
const { values: args } = parseArgs({
  options: { package: { type: 'string' }, out: { type: 'string' } }
})
if (!args.package || !args.out) {
  throw new Error('usage: node api_reference.mjs --package <folder> --out <folder>')
}
const packageDir = resolve(args.package)
const fromPackage = (file) => import(pathToFileURL(join(packageDir, file)).href)
const { mockShell } = await fromPackage('mock.js')
const { permissionTable } = await fromPackage('permission_table.js')

// ---- which commands each method sends ----

// Creating a menu item answers its resource id and item id; with it, a method that makes items
// first goes on to its own command.
const shell = mockShell({ handlers: { 'plugin:menu|new': () => [1, 'item'] } })
const api = shell.api

// Argument lists tried in turn until the method sends a command; the page API checks no types,
// so one of them reaches the bridge.
// A command named after the probe's own text, or after a missing argument, is one the caller
// names.
const probeText = 'probe'
const attempts = [
  [],
  [probeText, probeText, probeText],
  [[1], [1], [1]],
  [{ text: 'item' }, {}, {}]
]
const NAMED_BY_CALLER = Symbol('named by the caller')
const settleBound = 5000

async function commandsSentBy(call, what) {
  for (const attempt of attempts) {
    const before = shell.calls.length
    let result
    try {
      result = call(...attempt)
    } catch {
      continue
    }
    if (result && typeof result.then === 'function') {
      let timer
      const bound = new Promise((_, reject) => {
        const late = () => reject(new Error(`${what} did not settle within ${settleBound} ms`))
        timer = setTimeout(late, settleBound)
      })
      const settled = result.then(
        () => {},
        () => {}
      )
      await Promise.race([settled, bound]).finally(() => clearTimeout(timer))
    }
    const sent = [...new Set(shell.calls.slice(before).map((c) => c.cmd))]
    const namedByCaller = (cmd) =>
      typeof cmd !== 'string' || cmd.includes(probeText) || cmd.includes('undefined')
    if (sent.some(namedByCaller)) return [NAMED_BY_CALLER]
    if (sent.length) return sent
  }
  return []
}

const runtimeClasses = new Map()
for (const module of Object.values(api)) {
  for (const value of Object.values(module)) {
    if (typeof value === 'function' && /^[A-Z]/.test(value.name)) {
      runtimeClasses.set(value.name, value)
    }
  }
}
for (const found of [...runtimeClasses.values()]) {
  const base = Object.getPrototypeOf(found)
  if (base && base.name && !runtimeClasses.has(base.name)) runtimeClasses.set(base.name, base)
}

const menuKinds = {
  MenuItem: 'MenuItem',
  CheckMenuItem: 'Check',
  IconMenuItem: 'Icon',
  PredefinedMenuItem: 'Predefined',
  Submenu: 'Submenu',
  Menu: 'Menu'
}
// The objects whose methods are probed; a window or web view is the current one, since its
// constructor asks the shell for a new one.
function instanceOf(name) {
  const Class = runtimeClasses.get(name)
  if (name === 'Window') return api.window.getCurrentWindow()
  if (name === 'Webview') return api.webview.getCurrentWebview()
  if (name === 'WebviewWindow') return api.webviewWindow.getCurrentWebviewWindow()
  if (name === 'PluginListener') return new Class('app', 'event', 1)
  return new Class(1, 'item', menuKinds[name] ?? 'MenuItem')
}

// ---- the declarations, annotated ----

const declarationsPath = join(packageDir, 'global.d.ts')
const text = readFileSync(declarationsPath, 'utf8')
const source = ts.createSourceFile(declarationsPath, text, ts.ScriptTarget.ES2022, true)
// The namespace is declared once by the shell and once more by each plugin's declarations.
const declared = source.statements
  .filter((s) => ts.isModuleDeclaration(s) && s.name.text === 'ShellApi')
  .flatMap((namespace) => namespace.body.statements)
const named = (kind) => new Map(declared.filter(kind).map((d) => [d.name.text, d]))
const classes = named(ts.isClassDeclaration)
const interfaces = new Map()
for (const d of declared.filter(ts.isInterfaceDeclaration)) {
  interfaces.set(d.name.text, [...(interfaces.get(d.name.text) ?? []), d])
}

const isMethod = (m) => ts.isMethodSignature(m) || ts.isMethodDeclaration(m)
const isStatic = (m) =>
  (ts.getModifiers(m) ?? []).some((x) => x.kind === ts.SyntaxKind.StaticKeyword)
const returnsPromise = (m) => m.type && /^Promise</.test(m.type.getText(source))
const marks = new Map() // member node to its commands
const unknown = []

async function probe(member, owner, call) {
  if (marks.has(member)) return
  const what = `${owner}.${member.name.getText(source)}`
  const sent = await commandsSentBy(call, what)
  if (!sent.length && returnsPromise(member)) unknown.push(what)
  marks.set(member, sent)
}

// The module objects of window.__SHELL__, by the interfaces that declare them.
const apiInterface = interfaces.get('Api')[0]
for (const entry of apiInterface.members) {
  const module = api[entry.name.text]
  for (const declaration of interfaces.get(entry.type.getText(source)) ?? []) {
    for (const member of declaration.members.filter(isMethod)) {
      const name = member.name.getText(source)
      await probe(member, declaration.name.text, (...a) => module[name](...a))
    }
  }
}
// Classes: static methods on the class, the others on an instance, with the members of the
// interfaces merged into the class.
for (const [name, declaration] of classes) {
  if (!runtimeClasses.has(name)) continue
  const Class = runtimeClasses.get(name)
  const heritage = (interfaces.get(name) ?? []).flatMap((i) =>
    (i.heritageClauses ?? []).flatMap((h) => h.types.map((t) => t.expression.getText(source)))
  )
  const members = [
    ...declaration.members.filter(isMethod),
    ...heritage.flatMap((i) => (interfaces.get(i) ?? []).flatMap((d) => d.members.filter(isMethod)))
  ]
  for (const member of members) {
    const method = member.name.getText(source)
    const call = isStatic(member)
      ? (...a) => Class[method](...a)
      : (...a) => {
          const target = instanceOf(name)
          return target[method](...a)
        }
    await probe(member, name, call)
  }
}
shell.restore()
if (unknown.length) {
  const methods = unknown.join(', ')
  throw new Error(`no command was seen from these methods, so they cannot be marked: ${methods}`)
}

// What the permission set answers a command: null when allowed, else the refusal.
function refusal(command) {
  const listed = permissionTable.commands[command]
  if (listed !== undefined) return listed
  const checked = command.startsWith('plugin:') || permissionTable.appCommandsChecked
  return checked ? permissionTable.unlistedRefusal.replace('{command}', command) : null
}

function mark(sent) {
  if (!sent.length) return 'Permission: sends no command to the shell.'
  if (sent[0] === NAMED_BY_CALLER) {
    const example = permissionTable.unlistedRefusal.replace('{command}', 'plugin:<name>|<command>')
    return (
      'Permission: as the command it is given; a plugin command the permission set does not ' +
      `allow is refused with "${example}".`
    )
  }
  return sent
    .map((command) => {
      const refused = refusal(command)
      return refused === null
        ? `Permission: \`${command}\` is allowed.`
        : `Permission: \`${command}\` is refused with "${refused}".`
    })
    .join('\n\n')
}

// Each marked member gets a doc comment: its line comments, if any, then its mark.
const edits = []
for (const [member, sent] of marks) {
  const start = member.getStart(source)
  const comments = ts.getLeadingCommentRanges(text, member.pos) ?? []
  const lines = comments
    .filter((c) => c.kind === ts.SyntaxKind.SingleLineCommentTrivia)
    .map((c) => text.slice(c.pos + 2, c.end).trim())
  const from = comments.length ? comments[0].pos : start
  const indent = text.slice(text.lastIndexOf('\n', start) + 1, start)
  const body = [...lines, ...(lines.length ? [''] : []), ...mark(sent).split('\n')]
  const lineOf = (line) => `${indent} *${line ? ' ' + line : ''}`
  const comment = `/**\n${body.map(lineOf).join('\n')}\n${indent} */\n${indent}`
  edits.push([from, start, comment])
}
let annotated = text
for (const [from, to, comment] of edits.sort((a, b) => b[0] - a[0])) {
  annotated = annotated.slice(0, from) + comment + annotated.slice(to)
}

// ---- TypeDoc ----

const work = mkdtempSync(join(tmpdir(), 'velmora-api-reference-'))
writeFileSync(join(work, 'shell_api.d.ts'), annotated)
writeFileSync(
  join(work, 'tsconfig.json'),
  JSON.stringify({
    compilerOptions: {
      target: 'ES2022',
      lib: ['ES2022', 'DOM'],
      strict: true,
      noEmit: true,
      types: []
    },
    files: ['shell_api.d.ts']
  })
)
const typedoc = spawnSync(
  join(here, 'node_modules', '.bin', 'typedoc'),
  [
    '--entryPoints', join(work, 'shell_api.d.ts'),
    '--tsconfig', join(work, 'tsconfig.json'),
    '--name', 'velmora-app page API (window.__SHELL__)',
    '--readme', join(packageDir, 'README.md'),
    '--disableSources',
    '--treatWarningsAsErrors',
    '--logLevel', 'Warn',
    '--out', resolve(args.out)
  ],
  { stdio: 'inherit' }
)
rmSync(work, { recursive: true, force: true })
if (typedoc.status !== 0) process.exit(typedoc.status ?? 1)
