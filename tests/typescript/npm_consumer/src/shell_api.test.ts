// A front end's unit tests as the package's users write them: the ES modules over mockShell().
import { afterEach, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { app, core, event, invoke, opener, window as shellWindow } from '@velmora/shell-api'
import { mockShell, type MockShell } from '@velmora/shell-api/mock'

let shell: MockShell
beforeEach(() => {
  shell = mockShell({
    handlers: {
      greet: ({ name }) => `Hello, ${name}!`,
      'plugin:window|title': () => 'Notes'
    }
  })
})
afterEach(() => shell.restore())

const rejectsWith = (call: Promise<unknown>, text: string) =>
  assert.rejects(call, (failure) => failure === text, text)

describe('calls', () => {
  it('answers an allowed call from its handler, with the arguments as sent', async () => {
    assert.equal(await shellWindow.getCurrentWindow().title(), 'Notes')
    assert.deepEqual(shell.calls.at(-1), { cmd: 'plugin:window|title', args: { label: 'main' } })
    assert.equal(await app.getIdentifier(), 'com.brenk.velmora-app')
  })

  it('types the application command and answers it', async () => {
    const greeting: string = await invoke('greet', { name: 'Ada' })
    assert.equal(greeting, 'Hello, Ada!')
    // Never run: only the compiler looks at these.
    const mistyped = () => {
      // @ts-expect-error greet takes a name
      invoke('greet', { nom: 'Ada' })
      // @ts-expect-error greet answers a string
      const wrong: Promise<number> = invoke('greet', { name: 'Ada' })
      return wrong
    }
    assert.ok(mistyped)
  })

  it('rejects an allowed call without a handler, or whose handler throws', async () => {
    await rejectsWith(
      invoke('plugin:path|join', { paths: ['a'] }),
      'mockShell has no handler for plugin:path|join; pass one in handlers'
    )
    shell.handle('greet', () => {
      throw new Error('no greeting today')
    })
    await rejectsWith(invoke('greet', { name: 'Ada' }), 'no greeting today')
  })
})

describe('the permission set', () => {
  const refused: [string, () => Promise<unknown>][] = [
    ['plugin:window|close', () => shellWindow.getCurrentWindow().close()],
    ['plugin:window|maximize', () => shellWindow.getCurrentWindow().maximize()],
    ['plugin:app|app_hide', () => app.hide()],
    ['plugin:opener|open_path', () => opener.openPath('/tmp')],
    ['plugin:nothing|here', () => invoke('plugin:nothing|here')]
  ]
  for (const [command, call] of refused) {
    it(`refuses ${command} with the application's text`, async () => {
      await rejectsWith(call(), `Command ${command} not allowed by ACL`)
    })
  }

  it('will not take a handler for a refused command', () => {
    const refusedHandler = () => shell.handle('plugin:window|close', () => null)
    assert.throws(refusedHandler, /refused by the permission set/)
  })
})

describe('events', () => {
  it('delivers an emitted event to its listener until it is unlistened', async () => {
    const seen: unknown[] = []
    const stop = await event.listen<{ file: string }>('saved', (e) => {
      seen.push([e.event, e.payload])
    })
    await event.emit('saved', { file: 'a.txt' })
    shell.emit('saved', { file: 'b.txt' })
    await event.emit('other', { file: 'c.txt' })
    stop()
    await event.emit('saved', { file: 'd.txt' })
    assert.deepEqual(seen, [
      ['saved', { file: 'a.txt' }],
      ['saved', { file: 'b.txt' }]
    ])
  })

  it('runs a once-listener a single time', async () => {
    let count = 0
    await event.once('ping', () => count++)
    await event.emit('ping')
    await event.emit('ping')
    assert.equal(count, 1)
  })
})

describe('shapes', () => {
  it('passes a Channel as its text and its messages back, a Resource by its id', async () => {
    const messages: string[] = []
    const channel = new core.Channel<string>((message) => messages.push(message))
    let sent: { handler: string } | undefined
    shell.handle('plugin:menu|text', (args) => (sent = args))
    await invoke('plugin:menu|text', { handler: channel })
    assert.deepEqual(sent, { handler: `__CHANNEL__:${channel.id}` })
    shell.send(sent!.handler, 'first')
    shell.send(sent!.handler, 'second')
    assert.deepEqual(messages, ['first', 'second'])
    await new core.Resource(7).close()
    assert.deepEqual(shell.calls.at(-1), { cmd: 'plugin:resources|close', args: { rid: 7 } })
  })

  it('types and installs the global window.__SHELL__', () => {
    assert.equal(window.__SHELL__?.core.isShell(), true)
    assert.equal(window.__SHELL__?.path.sep(), '/')
  })

  it('says so when the page runs outside the shell', () => {
    shell.restore()
    assert.throws(() => invoke('greet', { name: 'Ada' }), /window.__SHELL__ is missing/)
    shell = mockShell()
  })
})
