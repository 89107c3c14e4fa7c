  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the image module.
  // ---- image ----

  // Bytes travel as a plain array of numbers inside the JSON payload.
  function bytesOf(data) {
    if (Object.prototype.toString.call(data) === '[object ArrayBuffer]')
      return Array.from(new Uint8Array(data))
    if (ArrayBuffer.isView(data))
      return Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength))
    return Array.from(data)
  }

  // Decoded pixels held by the native side: 8-bit RGBA, rows top to bottom.
  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await plugin('image')('new', { rgba: bytesOf(rgba), width, height }))
    }
    // PNG, JPEG or ICO file contents.
    static async fromBytes(bytes) {
      return new Image(await plugin('image')('from_bytes', { bytes: bytesOf(bytes) }))
    }
    static async fromPath(path) {
      return new Image(await plugin('image')('from_path', { path }))
    }
    async rgba() {
      return new Uint8Array(await plugin('image')('rgba', { rid: this.rid }))
    }
    size() {
      return plugin('image')('size', { rid: this.rid })
    }
  }
  // Arguments that take an image accept an Image, bytes of an image file or a path.
  const imageArgument = (image) =>
    image == null
      ? null
      : image instanceof Image
        ? image.rid
        : typeof image === 'string'
          ? image
          : bytesOf(image)
  const image = Object.freeze({ Image })

