// The few members of node's test runner and assertions these tests use; the project installs
// no type package for node.
declare module 'node:test' {
  type Body = () => void | Promise<void>
  export function describe(name: string, body: Body): void
  export function it(name: string, body: Body): void
  export function beforeEach(body: Body): void
  export function afterEach(body: Body): void
}
declare module 'node:assert/strict' {
  const assert: {
    equal(actual: unknown, expected: unknown, message?: string): void
    deepEqual(actual: unknown, expected: unknown, message?: string): void
    ok(value: unknown, message?: string): void
    throws(block: () => unknown, expected: RegExp, message?: string): void
    rejects(
      promise: Promise<unknown>,
      check: (failure: unknown) => boolean,
      message?: string
    ): Promise<void>
  }
  export default assert
}
