// Types of the page API, window.__SHELL__, for front ends written in TypeScript. The npm package
// @velmora/shell-api ships this file (make npm-package); a front end may also copy it.
//
// Getters answer in physical pixels; setters take logical or physical sizes and positions.

declare namespace ShellApi {
  type Theme = 'light' | 'dark'

  // ---- core ----
  interface InvokeOptions {
    headers?: Record<string, string>
  }
  type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array

  class Channel<T = unknown> {
    constructor(onmessage?: (message: T) => void)
    readonly id: number
    onmessage: (message: T) => void
    toJSON(): string
  }

  class Resource {
    constructor(rid: number)
    readonly rid: number
    close(): Promise<void>
  }

  class PluginListener {
    readonly plugin: string
    readonly event: string
    readonly channelId: number
    unregister(): Promise<void>
  }

  type PermissionState = 'granted' | 'denied' | 'prompt' | 'prompt-with-rationale'

  interface CoreModule {
    invoke<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>
    transformCallback<T = unknown>(callback?: (response: T) => void, once?: boolean): number
    convertFileSrc(filePath: string, protocol?: string): string
    isShell(): boolean
    Channel: typeof Channel
    Resource: typeof Resource
    PluginListener: typeof PluginListener
    addPluginListener<T = unknown>(
      plugin: string,
      event: string,
      callback: (payload: T) => void
    ): Promise<PluginListener>
    checkPermissions<T = Record<string, PermissionState>>(plugin: string): Promise<T>
    requestPermissions<T = Record<string, PermissionState>>(plugin: string): Promise<T>
    readonly __SHELL_TO_IPC_KEY__: '__SHELL_TO_IPC_KEY__'
  }

  // ---- dpi ----
  class LogicalSize {
    constructor(width: number, height: number)
    readonly type: 'Logical' | 'Physical'
    width: number
    height: number
    toLogical(scaleFactor?: number): LogicalSize
    toPhysical(scaleFactor: number): PhysicalSize
    toJSON(): { type: 'Logical' | 'Physical'; width: number; height: number }
  }
  class PhysicalSize extends LogicalSize {
    readonly type: 'Physical'
    toLogical(scaleFactor: number): LogicalSize
    toPhysical(scaleFactor?: number): PhysicalSize
  }
  class LogicalPosition {
    constructor(x: number, y: number)
    readonly type: 'Logical' | 'Physical'
    x: number
    y: number
    toLogical(scaleFactor?: number): LogicalPosition
    toPhysical(scaleFactor: number): PhysicalPosition
    toJSON(): { type: 'Logical' | 'Physical'; x: number; y: number }
  }
  class PhysicalPosition extends LogicalPosition {
    readonly type: 'Physical'
    toLogical(scaleFactor: number): LogicalPosition
    toPhysical(scaleFactor?: number): PhysicalPosition
  }
  type Size = LogicalSize | PhysicalSize
  type Position = LogicalPosition | PhysicalPosition

  interface DpiModule {
    LogicalSize: typeof LogicalSize
    PhysicalSize: typeof PhysicalSize
    LogicalPosition: typeof LogicalPosition
    PhysicalPosition: typeof PhysicalPosition
  }

  interface Monitor {
    name: string | null
    size: PhysicalSize
    position: PhysicalPosition
    scaleFactor: number
  }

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

  // ---- image ----
  // An image argument: an Image, the bytes of a PNG/JPEG/ICO file, or a path to one.
  // Images may have at most 16384 pixels a side and 128 MiB of RGBA; an icon file gives its
  // largest image.
  type ImageSource = Image | string | ArrayBuffer | Uint8Array | number[]

  class Image extends Resource {
    static new(rgba: ArrayBuffer | Uint8Array | number[], width: number, height: number): Promise<Image>
    static fromBytes(bytes: ArrayBuffer | Uint8Array | number[]): Promise<Image>
    static fromPath(path: string): Promise<Image>
    // 8-bit red, green, blue, alpha per pixel, rows top to bottom.
    rgba(): Promise<Uint8Array>
    size(): Promise<{ width: number; height: number }>
  }
  interface ImageModule {
    Image: typeof Image
  }

  // ---- app ----
  type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis' | 'app' | 'dmg' | string

  interface AppModule {
    getName(): Promise<string>
    getVersion(): Promise<string>
    getIdentifier(): Promise<string>
    getShellVersion(): Promise<string>
    getBundleType(): Promise<BundleType | null>
    show(): Promise<void>
    hide(): Promise<void>
    // null follows the system's theme again.
    setTheme(theme?: Theme | null): Promise<void>
    setDockVisibility(visible: boolean): Promise<void>
    defaultWindowIcon(): Promise<Image | null>
    fetchDataStoreIdentifiers(): Promise<number[][]>
    removeDataStore(uuid: number[]): Promise<void>
  }

  // ---- menu ----
  type MenuItemKind = 'MenuItem' | 'Check' | 'Icon' | 'Predefined' | 'Submenu' | 'Menu'

  interface MenuItemOptions {
    id?: string
    text: string
    enabled?: boolean
    // For example "CmdOrCtrl+Shift+N".
    accelerator?: string
    // Called with the item's id when the user picks it.
    action?: (id: string) => void
  }
  interface CheckMenuItemOptions extends MenuItemOptions {
    checked?: boolean
  }
  interface IconMenuItemOptions extends MenuItemOptions {
    icon?: ImageSource
  }
  type PredefinedItem =
    | 'Separator'
    | 'Copy'
    | 'Cut'
    | 'Paste'
    | 'SelectAll'
    | 'Undo'
    | 'Redo'
    | 'Minimize'
    | 'Maximize'
    | 'Fullscreen'
    | 'Hide' // macOS only, as HideOthers and ShowAll
    | 'HideOthers'
    | 'ShowAll'
    | 'CloseWindow'
    | 'Quit'
    // macOS application items: they keep their place in the menu but are not shown elsewhere.
    | 'Services'
    | 'BringAllToFront'
    // Left out: the application's name, version and copyright.
    | { About: { name?: string; version?: string; copyright?: string } | null }
  interface PredefinedMenuItemOptions {
    item: PredefinedItem
    text?: string
  }
  type MenuEntry =
    | MenuItem
    | CheckMenuItem
    | IconMenuItem
    | PredefinedMenuItem
    | Submenu
    | MenuItemOptions
    | PredefinedMenuItemOptions
  interface SubmenuOptions {
    id?: string
    text: string
    enabled?: boolean
    icon?: ImageSource
    items?: MenuEntry[]
  }
  interface MenuOptions {
    id?: string
    items?: MenuEntry[]
  }
  type WindowRef = string | { label: string }

  class MenuItemBase extends Resource {
    readonly id: string
    readonly kind: MenuItemKind
  }
  interface TextAndState {
    text(): Promise<string>
    setText(text: string): Promise<void>
    isEnabled(): Promise<boolean>
    setEnabled(enabled: boolean): Promise<void>
  }
  interface ItemList {
    append(items: MenuEntry | MenuEntry[]): Promise<void>
    prepend(items: MenuEntry | MenuEntry[]): Promise<void>
    insert(items: MenuEntry | MenuEntry[], position: number): Promise<void>
    remove(item: MenuItemBase): Promise<void>
    removeAt(position: number): Promise<MenuItemBase | null>
    items(): Promise<MenuItemBase[]>
    get(id: string): Promise<MenuItemBase | null>
    // At the cursor when `at` is left out, in the calling window by default.
    popup(at?: Position, window?: WindowRef): Promise<void>
  }
  interface MenuItem extends TextAndState {}
  class MenuItem extends MenuItemBase {
    static new(options: MenuItemOptions): Promise<MenuItem>
    setAccelerator(accelerator: string | null): Promise<void>
  }
  class CheckMenuItem extends MenuItem {
    static new(options: CheckMenuItemOptions): Promise<CheckMenuItem>
    isChecked(): Promise<boolean>
    setChecked(checked: boolean): Promise<void>
  }
  class IconMenuItem extends MenuItem {
    static new(options: IconMenuItemOptions): Promise<IconMenuItem>
    setIcon(icon: ImageSource | null): Promise<void>
  }
  class PredefinedMenuItem extends MenuItemBase {
    static new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem>
    text(): Promise<string>
    setText(text: string): Promise<void>
  }
  interface Submenu extends ItemList, TextAndState {}
  class Submenu extends MenuItemBase {
    static new(options: SubmenuOptions): Promise<Submenu>
    setIcon(icon: ImageSource | null): Promise<void>
    // macOS's Window and Help menus; elsewhere these succeed and change nothing.
    setAsWindowsMenuForNSApp(): Promise<void>
    setAsHelpMenuForNSApp(): Promise<void>
  }
  interface Menu extends ItemList {}
  class Menu extends MenuItemBase {
    static new(options?: MenuOptions): Promise<Menu>
    static default(): Promise<Menu>
    // Resolve to the menu that held the place before, if any. The application menu is the menu
    // bar of every window without a window menu of its own. A menu bar lasts as long as the
    // document that set it.
    setAsAppMenu(): Promise<Menu | null>
    setAsWindowMenu(window?: WindowRef): Promise<Menu | null>
  }
  interface MenuModule {
    Menu: typeof Menu
    Submenu: typeof Submenu
    MenuItem: typeof MenuItem
    CheckMenuItem: typeof CheckMenuItem
    IconMenuItem: typeof IconMenuItem
    PredefinedMenuItem: typeof PredefinedMenuItem
  }

  // ---- path ----
  type BaseDirectoryName =
    | 'Audio'
    | 'Cache'
    | 'Config'
    | 'Data'
    | 'LocalData'
    | 'Document'
    | 'Download'
    | 'Picture'
    | 'Public'
    | 'Video'
    | 'Resource'
    | 'Temp'
    | 'AppConfig'
    | 'AppData'
    | 'AppLocalData'
    | 'AppCache'
    | 'AppLog'
    | 'Desktop'
    | 'Executable'
    | 'Font'
    | 'Home'
    | 'Runtime'
    | 'Template'

  interface PathModule {
    BaseDirectory: { readonly [K in BaseDirectoryName]: K }
    resolveDirectory(base: BaseDirectoryName, path?: string | null): Promise<string>
    audioDir(): Promise<string>
    cacheDir(): Promise<string>
    configDir(): Promise<string>
    dataDir(): Promise<string>
    localDataDir(): Promise<string>
    documentDir(): Promise<string>
    downloadDir(): Promise<string>
    pictureDir(): Promise<string>
    publicDir(): Promise<string>
    videoDir(): Promise<string>
    resourceDir(): Promise<string>
    tempDir(): Promise<string>
    appConfigDir(): Promise<string>
    appDataDir(): Promise<string>
    appLocalDataDir(): Promise<string>
    appCacheDir(): Promise<string>
    appLogDir(): Promise<string>
    desktopDir(): Promise<string>
    executableDir(): Promise<string>
    fontDir(): Promise<string>
    homeDir(): Promise<string>
    runtimeDir(): Promise<string>
    templateDir(): Promise<string>
    sep(): string
    delimiter(): string
    resolve(...paths: string[]): Promise<string>
    normalize(path: string): Promise<string>
    join(...paths: string[]): Promise<string>
    dirname(path: string): Promise<string>
    extname(path: string): Promise<string>
    basename(path: string, ext?: string): Promise<string>
    isAbsolute(path: string): Promise<boolean>
  }

  // ---- tray ----
  interface TrayIconOptions {
    id?: string
    icon?: ImageSource
    menu?: Menu
    tooltip?: string
    title?: string
    tempDirPath?: string
    iconAsTemplate?: boolean
    showMenuOnLeftClick?: boolean
    action?: (event: unknown) => void
  }
  class TrayIcon extends Resource {
    readonly id: string
    static new(options?: TrayIconOptions): Promise<TrayIcon>
    static getById(id: string): Promise<TrayIcon | null>
    static removeById(id: string): Promise<void>
    setIcon(icon: ImageSource | null): Promise<void>
    setMenu(menu: Menu | null): Promise<void>
    setTooltip(tooltip: string | null): Promise<void>
    setTitle(title: string | null): Promise<void>
    setVisible(visible: boolean): Promise<void>
    setTempDirPath(path: string | null): Promise<void>
    setIconAsTemplate(asTemplate: boolean): Promise<void>
    setShowMenuOnLeftClick(onLeft: boolean): Promise<void>
  }
  interface TrayModule {
    TrayIcon: typeof TrayIcon
  }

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

  // ---- mocks: for a front end's own tests ----
  interface MocksModule {
    mockIPC(handler: (cmd: string, payload: unknown, options?: InvokeOptions) => unknown): void
    mockWindows(current: string, ...others: string[]): void
    mockConvertFileSrc(osName: string): void
    clearMocks(): void
  }

  // ---- opener ----
  interface OpenerModule {
    openUrl(url: string, withProgram?: string): Promise<void>
    openPath(path: string, withProgram?: string): Promise<void>
    revealItemInDir(paths: string | string[]): Promise<void>
  }

  interface Api {
    readonly app: AppModule
    readonly core: CoreModule
    readonly dpi: DpiModule
    readonly event: EventModule
    readonly image: ImageModule
    readonly menu: MenuModule
    readonly mocks: MocksModule
    readonly path: PathModule
    readonly tray: TrayModule
    readonly webview: WebviewModule
    readonly webviewWindow: WebviewWindowModule
    readonly window: WindowModule
    readonly opener: OpenerModule
  }
}

interface Window {
  // Present when the page runs inside the shell.
  readonly __SHELL__?: ShellApi.Api
  readonly isShell?: boolean
}
