// Types of the page API: the webview and webviewWindow modules, merged by TypeScript into the
// namespace of bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- webview ----
  interface WebviewOptions extends WindowOptions {
    x?: number
    y?: number
    width?: number
    height?: number
  }
  interface WebviewMethods {
    position(): Promise<PhysicalPosition>
    size(): Promise<PhysicalSize>
    setZoom(scaleFactor: number): Promise<void>
    setAutoResize(autoResize: boolean): Promise<void>
    reparent(window: WindowRef): Promise<void>
    clearAllBrowsingData(): Promise<void>
  }
  interface Webview extends TargetedEvents, WebviewMethods {}
  class Webview {
    constructor(window: Window, label: string, options?: WebviewOptions)
    readonly window: Window
    readonly label: string
    static getCurrent(): Webview
    static getAll(): Promise<Webview[]>
    static getByLabel(label: string): Promise<Webview | null>
    close(): Promise<void>
    hide(): Promise<void>
    show(): Promise<void>
    setSize(size: Size): Promise<void>
    setPosition(position: Position): Promise<void>
    setFocus(): Promise<void>
    setBackgroundColor(color: Color | null): Promise<void>
    onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn>
  }
  interface WebviewModule {
    Webview: typeof Webview
    getCurrentWebview(): Webview
    getAllWebviews(): Promise<Webview[]>
  }

  // ---- webviewWindow ----
  interface WebviewWindow extends WebviewMethods {}
  class WebviewWindow extends Window {
    constructor(label: string, options?: WindowOptions)
    static getCurrent(): WebviewWindow
    static getAll(): Promise<WebviewWindow[]>
    static getByLabel(label: string): Promise<WebviewWindow | null>
  }
  interface WebviewWindowModule {
    WebviewWindow: typeof WebviewWindow
    getCurrentWebviewWindow(): WebviewWindow
    getAllWebviewWindows(): Promise<WebviewWindow[]>
  }
}
