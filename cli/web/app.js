// SPDX-License-Identifier: MIT
// The page's behaviour: the form becomes the query of /v1/describe and /v1/symbol.*, the
// preview follows typing, and the service's errors are shown beside the field they name.
"use strict";

const form = document.getElementById("form");
const carrier = document.getElementById("carrier");
const result = document.getElementById("result");
const preview = document.getElementById("preview");
const status = document.getElementById("status");
const problem = document.getElementById("problem");
const meter = document.getElementById("capacity");
const capacityText = document.getElementById("capacity-text");
const warningList = document.getElementById("warnings");
const downloads = {
  png: document.getElementById("download-png"),
  svg: document.getElementById("download-svg"),
  pdf: document.getElementById("download-pdf"),
};
const downloadsOff = document.getElementById("downloads-off");
const downloadsHint = document.getElementById("downloads-hint");

const DEBOUNCE_MS = 250;
let timer = 0;
let inFlight = null; // the AbortController of the request being answered

const field = (name) => form.elements.namedItem(name);
const mode = () => field("mode").value;
const carrierShown = () => mode() === "" || mode() === "2" || mode() === "3";

// The query the form stands for. Empty fields are left out, so the service's defaults apply;
// the carrier fields go only where they are shown.
function query() {
  const q = new URLSearchParams();
  const put = (name) => {
    const value = field(name).value;
    if (value.trim() !== "") q.set(name, value);
  };
  put("data");
  if (carrierShown()) {
    for (const name of ["zip", "country", "service", "carrier_header"]) put(name);
    if (field("zip_fill").checked) q.set("zip_fill", "true");
  }
  // Automatic: a carrier message when a postal code is given (the library makes it mode 3
  // when the code has letters), otherwise the service's default.
  if (mode() !== "") q.set("mode", mode());
  else if (q.has("zip")) q.set("mode", "2");
  for (const name of ["encoder", "eci", "position", "codes", "dpi", "module_mm", "quiet_zone"]) put(name);
  if (field("rotate").value !== "0") q.set("rotate", field("rotate").value);
  q.set("fg", field("fg").value.slice(1));
  q.set("bg", field("transparent").checked ? "none" : field("bg").value.slice(1));
  return q;
}

// Errors beside their fields: each gets a paragraph after the control's field, named in the
// control's aria-describedby while it is shown.
function errorFor(control) {
  const id = control.id + "-error";
  let p = document.getElementById(id);
  if (!p) {
    p = document.createElement("p");
    p.id = id;
    p.className = "error";
    control.closest(".field, fieldset").append(p);
  }
  return p;
}

function clearErrors() {
  for (const control of form.querySelectorAll("[aria-invalid]")) {
    control.removeAttribute("aria-invalid");
    const ids = (control.getAttribute("aria-describedby") || "").split(" ");
    const kept = ids.filter((id) => id && id !== control.id + "-error");
    if (kept.length) control.setAttribute("aria-describedby", kept.join(" "));
    else control.removeAttribute("aria-describedby");
    errorFor(control).remove();
  }
  problem.hidden = true;
  problem.textContent = "";
}

// The downloads are the form's symbol or nothing: while the form has an error the links have
// no target, so the last good symbol (which is not what the form says) cannot be fetched.
function withholdDownloads(why) {
  for (const link of Object.values(downloads)) {
    link.removeAttribute("href");
    link.setAttribute("aria-disabled", "true");
    link.setAttribute("aria-describedby", downloadsOff.id);
  }
  downloadsOff.textContent = why;
  downloadsOff.hidden = false;
  downloadsHint.hidden = true;
}

function offerDownloads(q) {
  for (const [format, link] of Object.entries(downloads)) {
    link.href = "v1/symbol." + format + "?" + q;
    link.removeAttribute("aria-disabled");
    link.removeAttribute("aria-describedby");
  }
  downloadsOff.hidden = true;
  downloadsOff.textContent = "";
  downloadsHint.hidden = false;
}

function showError(body) {
  const text = (typeof body.error === "number" ? "Error " + body.error + ": " : "") + body.description;
  const control = body.field && field(body.field);
  let where = "above";
  if (control && control.type !== undefined && !control.closest("[hidden]")) {
    const p = errorFor(control);
    p.textContent = text;
    control.setAttribute("aria-invalid", "true");
    const ids = (control.getAttribute("aria-describedby") || "").split(" ").filter(Boolean);
    if (!ids.includes(p.id)) control.setAttribute("aria-describedby", ids.concat(p.id).join(" "));
    if (control.labels.length) where = "in “" + control.labels[0].textContent.trim() + "”";
  } else {
    problem.textContent = text;
    problem.hidden = false;
  }
  // What the last good symbol was measured at and warned of is not the form's any more.
  meter.value = 0;
  capacityText.textContent = "—";
  warningList.replaceChildren();
  withholdDownloads("No downloads until the error " + where + " is put right.");
  const stale = preview.hasAttribute("src");
  preview.parentElement.classList.toggle("stale", stale);
  status.textContent = stale ? "The symbol shown is the last one that could be made, not the form's."
    : "No symbol yet.";
}

function showDescription(d, q) {
  meter.max = d.capacity;
  meter.high = Math.floor(d.capacity * 0.9);
  meter.value = d.codewords;
  const chosen = mode() === "" ? " (chosen automatically)" : "";
  capacityText.textContent = d.codewords + " of " + d.capacity + " codewords, mode " + d.mode + chosen;
  status.textContent = "Mode " + d.mode + ", " + d.width_mm.toFixed(2) + " × " + d.height_mm.toFixed(2) +
    " mm, encoded by the " + (d.encoder === "shortest" ? "shortest path" : "rule order") + ".";
  warningList.replaceChildren(...d.warnings.map((w) => {
    const li = document.createElement("li");
    li.textContent = "Warning: " + w;
    return li;
  }));
  offerDownloads(q);
}

// One round: the description and the SVG, both cancelled when the form changes again. The
// preview and the downloads change only when both arrived; until then the last good symbol stays.
async function refresh() {
  if (inFlight) inFlight.abort();
  const controller = new AbortController();
  inFlight = controller;
  const q = query();
  const svgUrl = "v1/symbol.svg?" + q;
  result.setAttribute("aria-busy", "true");
  try {
    const [described, drawn] = await Promise.all([
      fetch("v1/describe?" + q, { signal: controller.signal }),
      fetch(svgUrl, { signal: controller.signal }),
    ]);
    const failed = !described.ok ? described : !drawn.ok ? drawn : null;
    if (failed) {
      const body = await failed.json().catch(() => ({
        description: "The service answered " + failed.status + " " + failed.statusText + ".",
      }));
      if (controller.signal.aborted) return;
      clearErrors();
      showError(body);
      return;
    }
    const description = await described.json();
    await drawn.blob(); // read it whole, so the image below comes from the cache
    if (controller.signal.aborted) return;
    clearErrors();
    preview.src = svgUrl;
    preview.parentElement.classList.toggle("transparent", q.get("bg") === "none");
    preview.parentElement.classList.remove("stale");
    showDescription(description, q);
  } catch (e) {
    if (e.name === "AbortError") return;
    clearErrors();
    showError({ description: "The service did not answer (" + e.message + ")." });
  } finally {
    if (inFlight === controller) {
      inFlight = null;
      result.removeAttribute("aria-busy");
    }
  }
}

function scheduled() {
  carrier.hidden = !carrierShown();
  field("bg").disabled = field("transparent").checked;
  clearTimeout(timer);
  timer = setTimeout(refresh, DEBOUNCE_MS);
}

form.addEventListener("input", scheduled);
form.addEventListener("change", scheduled);
form.addEventListener("submit", (e) => e.preventDefault());
scheduled();
