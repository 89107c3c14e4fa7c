/// <reference path="./global.d.ts" />
import type { AppCommands } from './app_commands.js'

// Answers one command: gets the call's arguments as the shell would receive them (JSON, so a
// Channel arrives as its text form) and returns the answer or a promise of it. A thrown Error's
// message, or a thrown string, becomes the rejection.
export type CommandHandler = (args: any, options?: ShellApi.InvokeOptions) => unknown

export type CommandHandlers = {
  [K in keyof AppCommands]?: (
    args: AppCommands[K]['args']
  ) => AppCommands[K]['answer'] | Promise<AppCommands[K]['answer']>
} & { [command: string]: CommandHandler }

export interface MockShellOptions {
  // Handlers by command name ("greet", "plugin:window|title", ...), in front of the defaults.
  handlers?: CommandHandlers
}

export interface MockedCall {
  cmd: string
  args: unknown
}

export interface MockShell {
  // The installed window.__SHELL__.
  readonly api: ShellApi.Api
  // Every call the page made, refused ones included, in order.
  readonly calls: readonly MockedCall[]
  // Replaces the handler of one command.
  handle(command: string, handler: CommandHandler): void
  // Emits an event from the native side to the page's listeners.
  emit(event: string, payload?: unknown): void
  // Sends a message to a Channel the page passed, given as the handler received it
  // ("__CHANNEL__:<id>"); its onmessage gets the messages in the order they were sent.
  send(channel: string, message: unknown): void
  // Removes window.__SHELL__ (and what mockShell added to the global object).
  restore(): void
}

// Installs a fake window.__SHELL__ built from the real page API over a fake native side that
// answers like the compiled permission set: refused commands reject with the shell's own text.
export declare function mockShell(options?: MockShellOptions): MockShell
