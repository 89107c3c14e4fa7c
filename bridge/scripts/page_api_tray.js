  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the tray module, which has no plugin behind it.
  // ---- tray ----

  const trayCall = plugin('tray')
  class TrayIcon extends Resource {
    #id
    constructor(rid, id) {
      super(rid)
      this.#id = id
    }
    get id() {
      return this.#id
    }
    static async new(options = {}) {
      const { action, menu: trayMenu, icon, ...rest } = options
      const handler = new internals.Channel((e) => action && action(e))
      const [rid, id] = await trayCall('new', {
        options: {
          ...rest,
          ...(trayMenu ? { menu: [trayMenu.rid, trayMenu.kind] } : {}),
          ...(icon !== undefined ? { icon: imageArgument(icon) } : {})
        },
        handler
      })
      return new TrayIcon(rid, id)
    }
    static async getById(id) {
      const rid = await trayCall('get_by_id', { id })
      return rid == null ? null : new TrayIcon(rid, id)
    }
    static removeById(id) {
      return trayCall('remove_by_id', { id })
    }
    async setIcon(icon) {
      await trayCall('set_icon', { rid: this.rid, icon: imageArgument(icon) })
    }
    async setMenu(trayMenu) {
      await trayCall('set_menu', { rid: this.rid, menu: trayMenu ? [trayMenu.rid, trayMenu.kind] : null })
    }
    async setTooltip(tooltip) {
      await trayCall('set_tooltip', { rid: this.rid, tooltip })
    }
    async setTitle(title) {
      await trayCall('set_title', { rid: this.rid, title })
    }
    async setVisible(visible) {
      await trayCall('set_visible', { rid: this.rid, visible })
    }
    async setTempDirPath(path) {
      await trayCall('set_temp_dir_path', { rid: this.rid, path })
    }
    async setIconAsTemplate(asTemplate) {
      await trayCall('set_icon_as_template', { rid: this.rid, asTemplate })
    }
    async setShowMenuOnLeftClick(onLeft) {
      await trayCall('set_show_menu_on_left_click', { rid: this.rid, onLeft })
    }
  }
  const tray = Object.freeze({ TrayIcon })

