// The application's own commands, by name: what each takes and what it answers. `invoke` from
// this package checks calls to them against this map. It follows the application's table,
// app/application_commands.hpp, entry for entry: a unit test compares the two.
export interface AppCommands {
  // Answers a greeting for `name`.
  greet: { args: { name: string }; answer: string }
}
