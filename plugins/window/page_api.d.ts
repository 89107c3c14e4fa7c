// Types of the page API: the window module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
  // ---- window ----
  type ResizeDirection =
    | 'East'
    | 'North'
    | 'NorthEast'
    | 'NorthWest'
    | 'South'
    | 'SouthEast'
    | 'SouthWest'
    | 'West'
  type UserAttentionType = 'Critical' | 'Informational'
  type Color = string | [number, number, number] | [number, number, number, number]
  interface SizeConstraints {
    minWidth?: number
    minHeight?: number
    maxWidth?: number
    maxHeight?: number
  }
  interface ProgressBarState {
    status?: 'none' | 'normal' | 'indeterminate' | 'paused' | 'error'
    progress?: number
  }
  interface CloseRequestedEvent extends Event<null> {
    preventDefault(): void
    isPreventDefault(): boolean
  }
  type DragDropEvent =
    | { type: 'enter'; paths: string[]; position: PhysicalPosition }
    | { type: 'over'; position: PhysicalPosition }
    | { type: 'drop'; paths: string[]; position: PhysicalPosition }
    | { type: 'leave' }

  interface WindowOptions {
    url?: string
    title?: string
    width?: number
    height?: number
    x?: number
    y?: number
    center?: boolean
    resizable?: boolean
    fullscreen?: boolean
    focus?: boolean
    visible?: boolean
    decorations?: boolean
    alwaysOnTop?: boolean
    [option: string]: unknown
  }

  // Listening and emitting scoped to one window or web view. `shell://created` and
  // `shell://error` follow a creation request made by the constructor.
  interface TargetedEvents {
    listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>
    once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>
    emit(event: string, payload?: unknown): Promise<void>
    emitTo(target: string | EventTarget, event: string, payload?: unknown): Promise<void>
  }

  interface Window extends TargetedEvents {}
  class Window {
    // Asks for a new window; `shell://created` or `shell://error` tells how it went.
    constructor(label: string, options?: WindowOptions)
    readonly label: string
    static getCurrent(): Window
    static getAll(): Promise<Window[]>
    static getByLabel(label: string): Promise<Window | null>

    scaleFactor(): Promise<number>
    innerPosition(): Promise<PhysicalPosition>
    outerPosition(): Promise<PhysicalPosition>
    innerSize(): Promise<PhysicalSize>
    outerSize(): Promise<PhysicalSize>
    isFullscreen(): Promise<boolean>
    isMinimized(): Promise<boolean>
    isMaximized(): Promise<boolean>
    isFocused(): Promise<boolean>
    isDecorated(): Promise<boolean>
    isResizable(): Promise<boolean>
    isMaximizable(): Promise<boolean>
    isMinimizable(): Promise<boolean>
    isClosable(): Promise<boolean>
    isVisible(): Promise<boolean>
    isEnabled(): Promise<boolean>
    isAlwaysOnTop(): Promise<boolean>
    title(): Promise<string>
    theme(): Promise<Theme | null>
    currentMonitor(): Promise<Monitor | null>

    center(): Promise<void>
    requestUserAttention(type?: UserAttentionType | null): Promise<void>
    maximize(): Promise<void>
    unmaximize(): Promise<void>
    toggleMaximize(): Promise<void>
    minimize(): Promise<void>
    unminimize(): Promise<void>
    show(): Promise<void>
    hide(): Promise<void>
    close(): Promise<void>
    destroy(): Promise<void>
    startDragging(): Promise<void>
    startResizeDragging(direction: ResizeDirection): Promise<void>

    setTitle(title: string): Promise<void>
    setSize(size: Size): Promise<void>
    setMinSize(size: Size | null | undefined): Promise<void>
    setMaxSize(size: Size | null | undefined): Promise<void>
    setSizeConstraints(constraints: SizeConstraints | null): Promise<void>
    setPosition(position: Position): Promise<void>
    setFullscreen(fullscreen: boolean): Promise<void>
    setSimpleFullscreen(fullscreen: boolean): Promise<void>
    setFocus(): Promise<void>
    setFocusable(focusable: boolean): Promise<void>
    setResizable(resizable: boolean): Promise<void>
    setEnabled(enabled: boolean): Promise<void>
    setMaximizable(maximizable: boolean): Promise<void>
    setMinimizable(minimizable: boolean): Promise<void>
    setClosable(closable: boolean): Promise<void>
    setDecorations(decorations: boolean): Promise<void>
    setShadow(shadow: boolean): Promise<void>
    setEffects(effects: unknown): Promise<void>
    setAlwaysOnTop(alwaysOnTop: boolean): Promise<void>
    setAlwaysOnBottom(alwaysOnBottom: boolean): Promise<void>
    setContentProtected(protectedContent: boolean): Promise<void>
    setSkipTaskbar(skip: boolean): Promise<void>
    setCursorGrab(grab: boolean): Promise<void>
    setCursorVisible(visible: boolean): Promise<void>
    setCursorIcon(icon: string): Promise<void>
    setCursorPosition(position: Position): Promise<void>
    setIgnoreCursorEvents(ignore: boolean): Promise<void>
    setBackgroundColor(color: Color): Promise<void>
    setIcon(icon: ImageSource): Promise<void>
    setBadgeCount(count?: number | null): Promise<void>
    setBadgeLabel(label?: string | null): Promise<void>
    setOverlayIcon(icon?: ImageSource | null): Promise<void>
    setProgressBar(state: ProgressBarState): Promise<void>
    setVisibleOnAllWorkspaces(visible: boolean): Promise<void>
    setTitleBarStyle(style: 'visible' | 'transparent' | 'overlay'): Promise<void>
    // null follows the system's theme again.
    setTheme(theme?: Theme | null): Promise<void>

    onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn>
    onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn>
    // Without preventDefault() the window is destroyed once the handler has finished.
    onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn>
    onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn>
    onScaleChanged(
      handler: EventCallback<{ scaleFactor: number; size: PhysicalSize }>
    ): Promise<UnlistenFn>
    onThemeChanged(handler: EventCallback<Theme>): Promise<UnlistenFn>
    onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn>
  }

  interface WindowModule {
    Window: typeof Window
    getCurrentWindow(): Window
    getAllWindows(): Promise<Window[]>
    currentMonitor(): Promise<Monitor | null>
    primaryMonitor(): Promise<Monitor | null>
    monitorFromPoint(x: number, y: number): Promise<Monitor | null>
    availableMonitors(): Promise<Monitor[]>
    cursorPosition(): Promise<PhysicalPosition>
  }
}
