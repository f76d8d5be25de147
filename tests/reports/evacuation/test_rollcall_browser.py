#!/usr/bin/python3
"""The roll call's phone page in a real browser.

Usage: test_rollcall_browser.py <rollcall_station program> [--screenshot <png>]

Starts a station with a running roll call, reads the link from the QR code on its printed list,
and drives two headless chromium browsers through chromedriver: one marshal marks two people,
the other sees the marks, the station's own view agrees; with the station stopped the page keeps
its copy and queues a mark, which reaches the station once it is back.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By


class Station:
    def __init__(self, program, folder, people):
        self.process = subprocess.Popen(
            [program, folder, str(people)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True, bufsize=1)
        self.info = self.answer()
        if "error" in self.info:
            raise AssertionError("the station did not start: " + self.info["error"])

    def answer(self):
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError("the station ended")
        return json.loads(line)

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.answer()

    def close(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()


def browser():
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--window-size=420,900"):
        options.add_argument(argument)
    options.binary_location = "/usr/bin/chromium"
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(what, check, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def link_from_qr(pdf, folder):
    """The link as a phone's camera reads it off the printed list."""
    stem = os.path.join(folder, "list")
    subprocess.run(["pdftoppm", "-r", "200", "-png", "-f", "1", "-l", "1", pdf, stem], check=True)
    image = [f for f in os.listdir(folder) if f.startswith("list") and f.endswith(".png")][0]
    read = subprocess.run(["zbarimg", "--raw", "-q", os.path.join(folder, image)],
                          capture_output=True, text=True, check=True)
    return read.stdout.strip()


def person(driver, name):
    for button in driver.find_elements(By.CSS_SELECTOR, "button.person[data-id]"):
        if button.text.splitlines()[0].lstrip("✓ ").strip() == name:
            return button
    return None


def tap(driver, name):
    """A finger on the person's button; the list may be rebuilt under it, then it taps again."""
    for _ in range(20):
        try:
            person(driver, name).click()
            return
        except StaleElementReferenceException:
            time.sleep(0.05)
    raise AssertionError("could not tap " + name)


# Read in one step inside the page, so a list rebuilt meanwhile cannot leave a stale element.
STATE_SCRIPT = """
var name = arguments[0];
var buttons = document.querySelectorAll('button.person[data-id]');
for (var i = 0; i < buttons.length; i++) {
  var b = buttons[i];
  if (b.firstChild.textContent.replace(/^\u2713 /, '').trim() !== name) continue;
  if (b.classList.contains('pending')) return 'pending';
  return b.classList.contains('accounted') ? 'accounted' : 'missing';
}
return null;
"""


TEXT_SCRIPT = """
var buttons = document.querySelectorAll('button.person[data-id]');
for (var i = 0; i < buttons.length; i++)
  if (buttons[i].firstChild.textContent.replace(/^\u2713 /, '').trim() === arguments[0])
    return buttons[i].textContent;
return '';
"""


def state_of(driver, name):
    """'missing', 'pending' or 'accounted' as the page shows the person."""
    return driver.execute_script(STATE_SCRIPT, name)


def sign_in(driver, link, marshal):
    driver.get(link)
    field = wait_for("the marshal's name field",
                     lambda: driver.find_element(By.ID, "marshal-name")
                     if driver.find_element(By.ID, "marshal").is_displayed() else None)
    field.send_keys(marshal)
    driver.find_element(By.ID, "marshal-save").click()
    wait_for("the list", lambda: person(driver, "Ada Quill"))


def main():
    program = sys.argv[1]
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        station = Station(program, os.path.join(folder, "station"), 6)
        first = second = None
        try:
            link = link_from_qr(station.info["pdf"], folder)
            check(link == station.info["link"], "the QR code on the list holds the page's link")

            first = browser()
            sign_in(first, link, "Marshal Kim")
            check(first.find_element(By.ID, "total-missing").text == "7",
                  "the page counts six on site and one signed out automatically as missing")
            page_text = first.find_element(By.ID, "list").text
            check("Signed out automatically today — may still be on site" in page_text
                  and "Ivo Lind" in page_text,
                  "the automatically closed visit has its own section")
            first.find_element(By.ID, "search").send_keys("cleo")
            check([b.text.splitlines()[0] for b in first.find_elements(By.CSS_SELECTOR, "button.person[data-id]")]
                  == ["Cleo Brandt"], "search by name narrows the list")
            first.find_element(By.ID, "search").clear()
            first.execute_script("document.getElementById('search').dispatchEvent(new Event('input'))")

            tap(first, "Ada Quill")
            tap(first, "Ben Okafor")
            wait_for("both marks confirmed", lambda: state_of(first, "Ada Quill") == "accounted"
                     and state_of(first, "Ben Okafor") == "accounted")
            check(first.find_element(By.ID, "total-accounted").text == "2", "two accounted for")
            # Missing on top: the first person button is someone still missing.
            buttons = first.find_elements(By.CSS_SELECTOR, "button.person[data-id]")
            check("missing" in buttons[0].get_attribute("class"), "the missing are listed first")

            second = browser()
            sign_in(second, link, "Marshal Lu")
            wait_for("the second browser to see the marks",
                     lambda: state_of(second, "Ada Quill") == "accounted"
                     and state_of(second, "Ben Okafor") == "accounted")
            check("by Marshal Kim" in second.execute_script(TEXT_SCRIPT, "Ada Quill"),
                  "the second browser shows who marked")
            # A mark on the second phone reaches the first within two seconds.
            tap(second, "Dev Raman")
            marked = time.monotonic()
            wait_for("the first browser to see the second's mark",
                     lambda: state_of(first, "Dev Raman") == "accounted", timeout=5)
            seen = time.monotonic() - marked
            check(seen < 2.5, "the other phone saw the mark in %.2f s" % seen)

            view = station.ask("state")
            check(view["accounted"].get("Ada Quill") == "Marshal Kim"
                  and view["accounted"].get("Ben Okafor") == "Marshal Kim"
                  and view["accounted"].get("Dev Raman") == "Marshal Lu",
                  "the station's own view agrees")

            if screenshot:
                first.save_screenshot(screenshot)

            # The station goes away: the page keeps its copy and queues a mark.
            station.ask("stop")
            wait_for("the page to notice the station is gone",
                     lambda: "not reachable" in first.find_element(By.ID, "status").text, timeout=15)
            check(state_of(first, "Cleo Brandt") == "missing" and state_of(first, "Ada Quill") == "accounted",
                  "the page still shows its copy without the station")
            tap(first, "Cleo Brandt")
            wait_for("the queued mark", lambda: state_of(first, "Cleo Brandt") == "pending")
            time.sleep(2.5)
            check("Cleo Brandt" in station.ask("state")["missing"],
                  "the queued mark has not reached the stopped station")

            station.ask("start")
            wait_for("the queued mark to reach the station",
                     lambda: station.ask("state")["accounted"].get("Cleo Brandt") == "Marshal Kim",
                     timeout=15)
            wait_for("the page to confirm it", lambda: state_of(first, "Cleo Brandt") == "accounted")
            wait_for("the other phone to see it", lambda: state_of(second, "Cleo Brandt") == "accounted")
            check(True, "the queued mark was sent once the station was back")
        finally:
            for driver in (first, second):
                if driver is not None:
                    driver.quit()
            station.close()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
