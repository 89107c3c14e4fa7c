// Types of the page API: the event module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- event ----
  type EventTarget =
    | { kind: 'Any' }
    | { kind: 'AnyLabel'; label: string }
    | { kind: 'App' }
    | { kind: 'Window'; label: string }
    | { kind: 'Webview'; label: string }
    | { kind: 'WebviewWindow'; label: string }

  interface Event<T> {
    event: string
    id: number
    payload: T
  }
  type EventCallback<T> = (event: Event<T>) => void
  type UnlistenFn = () => void
  interface ListenOptions {
    // A label (any window or web view of that name) or a target.
    target?: string | EventTarget
  }

  interface ShellEventNames {
    readonly WINDOW_RESIZED: 'shell://resize'
    readonly WINDOW_MOVED: 'shell://move'
    readonly WINDOW_CLOSE_REQUESTED: 'shell://close-requested'
    readonly WINDOW_DESTROYED: 'shell://destroyed'
    readonly WINDOW_FOCUS: 'shell://focus'
    readonly WINDOW_BLUR: 'shell://blur'
    readonly WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change'
    readonly WINDOW_THEME_CHANGED: 'shell://theme-changed'
    readonly WINDOW_CREATED: 'shell://window-created'
    readonly WEBVIEW_CREATED: 'shell://webview-created'
    readonly DRAG_ENTER: 'shell://drag-enter'
    readonly DRAG_OVER: 'shell://drag-over'
    readonly DRAG_DROP: 'shell://drag-drop'
    readonly DRAG_LEAVE: 'shell://drag-leave'
  }

  interface EventModule {
    listen<T = unknown>(
      event: string,
      handler: EventCallback<T>,
      options?: ListenOptions
    ): Promise<UnlistenFn>
    once<T = unknown>(
      event: string,
      handler: EventCallback<T>,
      options?: ListenOptions
    ): Promise<UnlistenFn>
    emit(event: string, payload?: unknown): Promise<void>
    emitTo(target: string | EventTarget, event: string, payload?: unknown): Promise<void>
    ShellEvent: ShellEventNames
  }
}
