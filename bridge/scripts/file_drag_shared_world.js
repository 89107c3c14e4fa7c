'use strict'
// Files dragged in from outside, for engines whose web view takes drops in windows the shell
// cannot reach (WebView2): the shell takes such drags from the page, as it does where it sees
// them natively, and tells the native side as "F" + seal + kind + "," + x + "," + y, or "F" +
// seal + kind for a drag that left (see bridge/world_messages.hpp). A drop hands the dropped
// File objects over beside the message, and the native side reads their paths from them; before
// the drop the engine gives no paths. Any other drag (text, a link, a drag that began in this
// document) is left to the page.
//
// Runs right after the key holder, before any script of the page, in the page's world: the
// built-ins are taken now and called bound, and nothing of the page's is read beyond the
// engine's own event. Events the page dispatches itself are not the user's drags and are passed
// by; the messages carry the key holder's seal, which the page's own messages lack.
;(function () {
  if (window.top !== window) return
  const webview = window.chrome && window.chrome.webview
  if (!webview) return

  const messageSeal = __TEMPLATE_message_seal__
  const bind = Function.prototype.bind
  const callMethod = Function.prototype.call
  const uncurry = (method) => bind.call(callMethod, method)
  // The accessor as the engine defines it, on the object or the nearest prototype that has it.
  const describe = Object.getOwnPropertyDescriptor
  const prototypeOf = Object.getPrototypeOf
  function accessor(object, name) {
    for (let at = object; at !== null; at = prototypeOf(at)) {
      const found = describe(at, name)
      if (found) return found
    }
    throw new TypeError('no ' + name)
  }
  const getter = (object, name) => uncurry(accessor(object, name).get)
  const setter = (object, name) => uncurry(accessor(object, name).set)

  const round = Math.round
  const dragData = getter(DragEvent.prototype, 'dataTransfer')
  const dataTypes = getter(DataTransfer.prototype, 'types')
  const dataFiles = getter(DataTransfer.prototype, 'files')
  const setDropEffect = setter(DataTransfer.prototype, 'dropEffect')
  const clientX = getter(MouseEvent.prototype, 'clientX')
  const clientY = getter(MouseEvent.prototype, 'clientY')
  const pixelRatio = bind.call(accessor(window, 'devicePixelRatio').get, window)
  const preventDefault = uncurry(Event.prototype.preventDefault)
  const stopImmediatePropagation = uncurry(Event.prototype.stopImmediatePropagation)
  const listen = bind.call(EventTarget.prototype.addEventListener, window)
  const post = bind.call(webview.postMessage, webview)
  const postWithObjects =
    typeof webview.postMessageWithAdditionalObjects === 'function'
      ? bind.call(webview.postMessageWithAdditionalObjects, webview)
      : null

  // A drag that started in this document stays the page's, whatever it carries.
  let draggingFromPage = false
  // Elements the file drag has entered and not yet left: moving between children enters the
  // new one before it leaves the old, so the drag has left the window only when none are left.
  let entered = 0
  let lastX = 0
  let lastY = 0

  function carriesFiles(event) {
    if (draggingFromPage || !fromUser(event)) return false
    const data = dragData(event)
    if (data === null) return false
    const types = dataTypes(data)
    for (let i = 0; i < types.length; i++) if (types[i] === 'Files') return true
    return false
  }

  // Takes the event from the page; the default would open a dropped file in place of the page.
  function take(event) {
    preventDefault(event)
    stopImmediatePropagation(event)
    // Never a move: the source would delete the files once dropped here.
    setDropEffect(dragData(event), 'copy')
  }

  // The position in the content area, in physical pixels.
  function position(event) {
    const ratio = pixelRatio()
    lastX = round(clientX(event) * ratio)
    lastY = round(clientY(event) * ratio)
  }

  // Joined with `+`, which calls nothing the page could have replaced.
  const sealedDrag = (kind) => __TEMPLATE_file_drag_tag__ + messageSeal + kind
  const placedDrag = (kind) => sealedDrag(kind) + ',' + lastX + ',' + lastY

  // `isTrusted` is the engine's own member of each event, which no script can redefine.
  const fromUser = (event) => event.isTrusted === true

  listen('dragstart', (event) => fromUser(event) && (draggingFromPage = true), true)
  listen('dragend', (event) => fromUser(event) && (draggingFromPage = false), true)

  listen(
    'dragenter',
    (event) => {
      if (!carriesFiles(event)) return
      take(event)
      if (entered++ > 0) return
      position(event)
      post(placedDrag(__TEMPLATE_drag_enter__))
    },
    true
  )

  listen(
    'dragover',
    (event) => {
      if (!carriesFiles(event)) return
      take(event)
      const x = lastX
      const y = lastY
      position(event)
      if (lastX !== x || lastY !== y) post(placedDrag(__TEMPLATE_drag_over__))
    },
    true
  )

  listen(
    'dragleave',
    (event) => {
      if (!carriesFiles(event)) return
      take(event)
      if (entered === 0 || --entered > 0) return
      post(sealedDrag(__TEMPLATE_drag_leave__))
    },
    true
  )

  listen(
    'drop',
    (event) => {
      if (!carriesFiles(event)) return
      take(event)
      entered = 0
      position(event)
      const message = placedDrag(__TEMPLATE_drag_drop__)
      // The engine's own file list, handed over untouched; a runtime too old to hand objects
      // over still reports the drop, without paths.
      if (postWithObjects !== null) postWithObjects(message, dataFiles(dragData(event)))
      else post(message)
    },
    true
  )
})()
