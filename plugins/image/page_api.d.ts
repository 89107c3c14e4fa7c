// Types of the page API: the image module, merged by TypeScript into the namespace of
// bridge/scripts/page_api.d.ts.

declare namespace ShellApi {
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
}
