// The demo front end: counts its visits in localStorage and greets through the bridge.
const visits = Number(localStorage.getItem("visits") || "0") + 1;
localStorage.setItem("visits", String(visits));
document.getElementById("visits").textContent = String(visits);

async function greet() {
  const result = document.getElementById("greet-result");
  const bridge = window.__SHELL_INTERNALS__;
  if (!bridge || !bridge.invoke) {
    result.textContent = "The native bridge is not available in this window.";
    return;
  }
  try {
    result.textContent = await bridge.invoke("greet", {
      name: document.getElementById("greet-name").value,
    });
  } catch (error) {
    result.textContent = `Failed: ${error}`;
  }
}

document.getElementById("greet-form").addEventListener("submit", (event) => {
  event.preventDefault();
  greet();
});

// Tells the server that the first answer is on screen: the headless demo run waits for this
// before its screenshot. Two animation frames after the update, the frame holding it is painted.
greet().then(() =>
  requestAnimationFrame(() =>
    requestAnimationFrame(() => fetch("/painted", { method: "POST" }).catch(() => {})),
  ),
);
