// Types of the page API, window.__SHELL__, for front ends written in TypeScript: the shell's own
// modules here, each plugin's beside its commands (plugins/*/page_api.d.ts, the opener's in
// plugins/opener/scripts/), all in one namespace. The npm package @velmora/shell-api ships them
// joined in one file (make npm-package).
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

  // ---- mocks: for a front end's own tests ----
  interface MocksModule {
    mockIPC(handler: (cmd: string, payload: unknown, options?: InvokeOptions) => unknown): void
    mockWindows(current: string, ...others: string[]): void
    mockConvertFileSrc(osName: string): void
    clearMocks(): void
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
