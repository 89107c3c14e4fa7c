// A small front end that uses every module of the page API; compiling it checks the declarations
// the shell ships.
export async function tour(): Promise<string[]> {
  const shell = window.__SHELL__
  if (!shell) return []
  const { app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, opener } =
    shell
  const lines: string[] = []

  lines.push(`${await app.getName()} ${await app.getVersion()} (${await app.getIdentifier()})`)
  lines.push(`shell ${await app.getShellVersion()}, bundle ${(await app.getBundleType()) ?? '-'}`)
  await app.setTheme('dark')
  await app.setTheme(null)
  const icon: ShellApi.Image | null = await app.defaultWindowIcon()

  const greeting = await core.invoke<string>('greet', { name: 'typed' })
  const channel = new core.Channel<number>((n) => lines.push(`tick ${n.toFixed(0)}`))
  await core.invoke('plugin:demo|stream', { channel })
  const callbackId: number = core.transformCallback(() => {}, true)
  lines.push(greeting, String(callbackId), core.convertFileSrc('/tmp/a b.png'), String(core.isShell()))
  const listener = await core.addPluginListener<{ url: string }>('app', 'opened', (p) => lines.push(p.url))
  await listener.unregister()
  await new core.Resource(1).close()

  const win = shell.window.getCurrentWindow()
  const size = await win.innerSize()
  const logical: ShellApi.LogicalSize = size.toLogical(await win.scaleFactor())
  await win.setSize(new dpi.LogicalSize(logical.width, logical.height))
  await win.setPosition(new dpi.PhysicalPosition(0, 0))
  await win.setTitle(`${await win.title()} (${(await win.theme()) ?? 'no theme'})`)
  const monitors = await shell.window.availableMonitors()
  lines.push(monitors.map((m) => `${m.name}: ${m.size.width}x${m.size.height}@${m.scaleFactor}`).join())
  const cursor = await shell.window.cursorPosition()
  lines.push(`${cursor.x},${cursor.y}`, String(await win.isMaximized()))
  const stops = [
    await win.onResized(({ payload }) => lines.push(`${payload.width}x${payload.height}`)),
    await win.onMoved(({ payload }) => lines.push(`${payload.x},${payload.y}`)),
    await win.onFocusChanged(({ payload }) => lines.push(payload ? 'focused' : 'blurred')),
    await win.onThemeChanged(({ payload }) => lines.push(payload)),
    await win.onCloseRequested((e) => e.preventDefault()),
    await win.onDragDropEvent(({ payload }) => {
      if (payload.type === 'drop') lines.push(payload.paths.join())
    })
  ]
  stops.forEach((stop) => stop())

  const stop = await event.listen<{ n: number }>(event.ShellEvent.WINDOW_RESIZED, (e) => e.payload.n)
  stop()
  await event.once('ready', () => {}, { target: 'main' })
  await event.emit('hello', { from: 'page' })
  await event.emitTo({ kind: 'Window', label: 'main' }, 'hello')

  const bytes = new Uint8Array([137, 80, 78, 71])
  const decoded = await image.Image.fromBytes(bytes)
  const { width, height } = await decoded.size()
  const rgba: Uint8Array = await decoded.rgba()
  lines.push(`${width}x${height} ${rgba.length}`)
  await (await image.Image.new(rgba, width, height)).close()

  const open = await menu.MenuItem.new({ text: 'Open', accelerator: 'CmdOrCtrl+O', action: (id) => lines.push(id) })
  const check = await menu.CheckMenuItem.new({ text: 'Wrap', checked: true })
  const withIcon = await menu.IconMenuItem.new({ text: 'Logo', icon: decoded })
  const separator = await menu.PredefinedMenuItem.new({ item: 'Separator' })
  const sub = await menu.Submenu.new({ text: 'More', items: [check, withIcon] })
  const context = await menu.Menu.new({ items: [open, separator, sub, { item: 'Quit' }] })
  await context.popup(new dpi.LogicalPosition(10, 10))
  await context.popup()
  await check.setChecked(!(await check.isChecked()))
  await (await menu.Menu.default()).setAsWindowMenu(win)
  for (const item of await context.items()) lines.push(item.kind)

  lines.push(await path.join(await path.homeDir(), 'notes', 'a.txt'), path.sep())
  lines.push(await path.resolveDirectory(path.BaseDirectory.AppData, 'db.sqlite'))
  lines.push(String(await path.isAbsolute('/x')), await path.basename('/a/b.txt', '.txt'))

  const trayIcon = await tray.TrayIcon.new({ tooltip: 'Velmora', menu: context, icon: icon ?? bytes })
  await trayIcon.setVisible(false)

  const view = webview.getCurrentWebview()
  const where = await view.position()
  lines.push(`${where.x},${where.y}`, String((await webview.getAllWebviews()).length))
  await view.setZoom(1.25)

  const second = new webviewWindow.WebviewWindow('second', { url: '/second', title: 'Second' })
  await second.once('shell://created', () => lines.push('second window'))
  await second.once<string>('shell://error', (e) => lines.push(e.payload))
  lines.push(String((await webviewWindow.getCurrentWebviewWindow().size()).width))

  mocks.mockIPC((cmd) => (cmd === 'plugin:app|name' ? 'mocked' : null))
  mocks.clearMocks()

  await opener.openUrl('https://example.com/')
  return lines
}
