// mockShell(): the page API's own scripts, run over a fake native side, so that a front end's
// unit tests see the shapes the page sees in the application (promises, Channel, Resource,
// events) and the same refusals. The page scripts and the permission table are generated into
// the package from the application's sources when it is built.
import { pageScripts } from './page_scripts.js'
import { permissionTable } from './permission_table.js'

const INSTALLED = ['__SHELL__', '__SHELL_INTERNALS__', 'isShell']

function refusal(cmd) {
  const listed = permissionTable.commands[cmd]
  if (typeof listed === 'string') return listed
  if (listed === null) return null
  const checked = cmd.startsWith('plugin:') || permissionTable.appCommandsChecked
  return checked ? permissionTable.unlistedRefusal.replace('{command}', cmd) : null
}

// What a handler receives: the arguments as they cross the bridge.
function received(payload) {
  if (payload instanceof ArrayBuffer) return new Uint8Array(payload.slice(0))
  if (ArrayBuffer.isView(payload)) return new Uint8Array(payload.buffer.slice(0))
  return JSON.parse(JSON.stringify(payload ?? {}))
}

function failureText(failure) {
  return failure instanceof Error ? failure.message : failure
}

// A Channel crosses the bridge as this text; its messages come back to the callback it names.
function channelId(reference) {
  const match = /^__CHANNEL__:(\d+)$/.exec(String(reference))
  if (!match) throw new TypeError(`${reference} is not a channel as a handler receives it`)
  return Number(match[1])
}

export function mockShell(options = {}) {
  const host = globalThis.window ?? globalThis
  if (Object.prototype.hasOwnProperty.call(host, '__SHELL__')) {
    throw new Error('window.__SHELL__ is already installed; restore() the earlier mockShell first')
  }
  const crypto = globalThis.crypto
  if (!crypto || typeof crypto.getRandomValues !== 'function') {
    throw new Error('mockShell needs crypto.getRandomValues (node 18 or later, or jsdom 20)')
  }

  // The page scripts' own `window`, fresh for every mock, since they define members that cannot
  // be redefined.
  const page = { crypto, __SHELL_INTERNALS__: { plugins: {}, postMessage: answer } }
  Object.defineProperty(page, 'isShell', { value: true })

  const calls = []
  const channelIndexes = new Map() // channel id to the index of its next message
  const listeners = new Map() // event id to { event, target, handlerId }
  let nextEventId = 1

  function deliver(event, payload, reaches) {
    const ids = []
    for (const [id, listener] of listeners) {
      if (listener.event === event && reaches(listener.target)) ids.push(id)
    }
    if (ids.length) page.__internal_unstable_listeners_function_id__({ event, payload }, ids)
  }
  const labelOf = (target) => (typeof target === 'string' ? target : target && target.label)
  const everyone = () => true

  const handlers = new Map(
    Object.entries({
      'plugin:app|name': () => permissionTable.app.name,
      'plugin:app|version': () => permissionTable.app.version,
      'plugin:app|identifier': () => permissionTable.app.identifier,
      'plugin:app|shell_version': () => permissionTable.app.shellVersion,
      'plugin:resources|close': () => null,
      'plugin:event|listen': ({ event, target, handler }) => {
        const id = nextEventId++
        listeners.set(id, { event, target, handlerId: handler })
        const registry =
          page.__internal_unstable_listeners_object_id__ ||
          (page.__internal_unstable_listeners_object_id__ = Object.create(null))
        const byEvent = registry[event] || (registry[event] = Object.create(null))
        byEvent[id] = { target, handlerId: handler }
        return id
      },
      'plugin:event|unlisten': ({ event, eventId }) => {
        listeners.delete(eventId)
        const byEvent = page.__internal_unstable_listeners_object_id__?.[event]
        if (byEvent) delete byEvent[eventId]
        return null
      },
      'plugin:event|emit': ({ event, payload }) => {
        deliver(event, payload, everyone)
        return null
      },
      'plugin:event|emit_to': ({ target, event, payload }) => {
        const label = labelOf(target)
        deliver(event, payload, (reached) => reached.kind === 'Any' || labelOf(reached) === label)
        return null
      }
    })
  )
  function handle(command, handler) {
    if (typeof handler !== 'function') {
      throw new TypeError(`the handler of ${command} is not a function`)
    }
    const refused = refusal(command)
    if (refused !== null) {
      throw new Error(
        `${command} is refused by the permission set, so its handler would never run: ${refused}`
      )
    }
    handlers.set(command, handler)
  }
  for (const [command, handler] of Object.entries(options.handlers ?? {})) handle(command, handler)

  // The native side: answers each message asynchronously, as the application does.
  function answer({ cmd, callback, error, payload, options: invokeOptions }) {
    const internals = page.__SHELL_INTERNALS__
    const settle = (id, value) => queueMicrotask(() => internals.runCallback(id, value))
    let args
    try {
      args = received(payload)
    } catch (failure) {
      settle(error, `invalid args for command ${cmd}: ${failureText(failure)}`)
      return
    }
    calls.push({ cmd, args })
    const refused = refusal(cmd)
    if (refused !== null) return settle(error, refused)
    const handler = handlers.get(cmd)
    if (!handler) {
      return settle(error, `mockShell has no handler for ${cmd}; pass one in handlers`)
    }
    Promise.resolve()
      .then(() => handler(args, invokeOptions))
      .then(
        (value) => settle(callback, value === undefined ? null : value),
        (failure) => settle(error, failureText(failure))
      )
  }

  for (const source of pageScripts) new Function('window', source)(page)

  // In node, front-end code still reaches the API as window.__SHELL__.
  const addedWindow = globalThis.window === undefined
  if (addedWindow) {
    Object.defineProperty(globalThis, 'window', {
      value: globalThis,
      configurable: true,
      writable: true
    })
  }
  for (const name of INSTALLED) {
    const enumerable = name === '__SHELL__'
    Object.defineProperty(host, name, { value: page[name], configurable: true, enumerable })
  }

  return {
    api: page.__SHELL__,
    calls,
    handle,
    emit(event, payload = null) {
      deliver(event, JSON.parse(JSON.stringify(payload)), everyone)
    },
    send(channel, message) {
      const id = channelId(channel)
      const index = channelIndexes.get(id) ?? 0
      channelIndexes.set(id, index + 1)
      page.__SHELL_INTERNALS__.runCallback(id, { message, index })
    },
    restore() {
      for (const name of INSTALLED) delete host[name]
      if (addedWindow) delete globalThis.window
    }
  }
}
