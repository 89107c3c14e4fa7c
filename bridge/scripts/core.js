'use strict'
// The page side of the bridge: the callback registry, `invoke`, file URLs and the dispatch of
// events to the page's listeners.
;(function () {
  if (__TEMPLATE_freeze_prototype__) Object.freeze(Object.prototype)

  const internals = window[__TEMPLATE_internals_global__]
  const osName = __TEMPLATE_os_name__
  const httpScheme = __TEMPLATE_use_https_scheme__ ? 'https' : 'http'

  // Members are read-only, not enumerable and cannot be deleted or redefined by the page.
  function define(name, value) {
    Object.defineProperty(internals, name, { value })
  }

  define('__SHELL_PATTERN__', Object.freeze({ pattern: 'brownfield' }))

  define(
    'ipc',
    Object.freeze(function ipc(message) {
      internals.postMessage(message)
    })
  )

  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'windows'
      ? `${httpScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  })

  const callbacks = new Map()
  define('callbacks', callbacks)

  // Ids are random, so that a page cannot count on them, and never one in use: a reply meant
  // for one call must not reach another.
  function transformCallback(callback, once = false) {
    let id
    do {
      id = window.crypto.getRandomValues(new Uint32Array(1))[0]
    } while (callbacks.has(id))
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id)
      return callback && callback(data)
    })
    return id
  }
  define('transformCallback', transformCallback)

  function unregisterCallback(id) {
    callbacks.delete(id)
  }
  define('unregisterCallback', unregisterCallback)

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        `[SHELL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the native side is running an asynchronous operation.`
      )
    }
  }
  define('runCallback', runCallback)

  // Calls made before `ipc` exists wait in order; with the scripts in their usual order this
  // never happens, because `ipc` is defined above.
  const waiting = []
  function send(message) {
    if (internals.ipc) {
      internals.ipc(message)
      return
    }
    waiting.push(message)
    if (waiting.length > 1) return
    const poll = setInterval(() => {
      if (!internals.ipc) return
      clearInterval(poll)
      for (const queued of waiting.splice(0)) internals.ipc(queued)
    }, 50)
  }

  define('invoke', function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((failure) => {
        reject(failure)
        unregisterCallback(callback)
      }, true)
      try {
        send({ cmd, callback, error, payload, options })
      } catch (failure) {
        unregisterCallback(callback)
        unregisterCallback(error)
        throw failure
      }
    })
  })

  // Objects that travel as something else through the bridge (a channel travels as its text
  // form) have a method under this key; `toJSON` calls it, so JSON.stringify uses it too.
  const TO_IPC_KEY = __TEMPLATE_to_ipc_key_member__
  define(TO_IPC_KEY, TO_IPC_KEY)

  // A stream of messages from the native side. Each arrives with its index; messages that
  // overtake an earlier one wait until it has come, and the end marker removes the channel's
  // callback once every message before it has reached `onmessage`.
  class Channel {
    #id
    #nextIndex = 0
    #waiting = new Map()
    #endIndex = undefined

    constructor(onmessage) {
      this.onmessage = typeof onmessage === 'function' ? onmessage : () => {}
      this.#id = transformCallback((delivery) => this.#receive(delivery))
    }

    get id() {
      return this.#id
    }

    #receive({ message, index, end }) {
      if (end) {
        if (index === this.#nextIndex) this.#close()
        else this.#endIndex = index
        return
      }
      if (index !== this.#nextIndex) {
        this.#waiting.set(index, message)
        return
      }
      this.#pass(message)
      while (this.#waiting.has(this.#nextIndex)) {
        const next = this.#waiting.get(this.#nextIndex)
        this.#waiting.delete(this.#nextIndex)
        this.#pass(next)
      }
      if (this.#nextIndex === this.#endIndex) this.#close()
    }

    #pass(message) {
      this.#nextIndex += 1
      try {
        this.onmessage(message)
      } catch (failure) {
        // One failing message must not hold back the ones behind it.
        console.error(failure)
      }
    }

    #close() {
      unregisterCallback(this.#id)
    }

    [TO_IPC_KEY]() {
      return __TEMPLATE_channel_prefix__ + this.#id
    }

    toJSON() {
      return this[TO_IPC_KEY]()
    }
  }
  define('Channel', Channel)

  // An emitted event to the listeners with the identifiers `ids`; each listener's handler gets
  // the event with its own identifier. It runs for every event, so it does no more than that:
  // one lookup of the event's listeners, an indexed loop (no iterator) and a direct call of each
  // handler.
  function dispatchOnce(eventData, ids) {
    const listeners = window[__TEMPLATE_listeners_object_global__]
    const byEvent = listeners && listeners[eventData.event]
    if (!byEvent) return
    for (let i = 0; i < ids.length; i++) {
      const listener = byEvent[ids[i]]
      if (!listener) continue
      eventData.id = ids[i]
      // The handler straight from the registry; runCallback reports one that is gone.
      const handler = callbacks.get(listener.handlerId)
      if (handler) handler(eventData)
      else runCallback(listener.handlerId, eventData)
    }
  }

  // One event emitted `repeats` times in a row with the same payload, which the native side
  // wrote once. Each emission goes as if it had come alone: with an event and a payload of its
  // own (the copies are made from the original, which no listener sees before the last
  // emission), and a listener that throws ends only its own emission.
  const clone = window.structuredClone
  function dispatchRepeated(eventData, ids, repeats) {
    const { event, payload } = eventData
    const copied = typeof payload === 'object' && payload !== null
    for (let n = 1; n <= repeats; n++) {
      try {
        dispatchOnce({ event, payload: copied && n < repeats ? clone(payload) : payload }, ids)
      } catch {}
    }
  }

  // Called by the native side for an emitted event. The native side sends the event and the
  // identifiers as one array, `[eventData, ids]`, which the engine reads as JSON without
  // compiling the script; a burst of one large payload comes as `[eventData, ids, repeats]`.
  Object.defineProperty(window, __TEMPLATE_listeners_function_global__, {
    value: function dispatchEvent(eventData, ids) {
      if (ids === undefined) {
        const repeats = eventData[2]
        ids = eventData[1]
        eventData = eventData[0]
        if (repeats !== undefined) {
          dispatchRepeated(eventData, ids, repeats)
          return
        }
      }
      dispatchOnce(eventData, ids)
    }
  })
})()
