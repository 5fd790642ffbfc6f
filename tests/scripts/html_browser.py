"""Drives headless Chromium over a page set written by zeb -HTML.

usage: html_browser.py SHOT_DIR START_URL PREFIX BUTTONS [START_URL PREFIX BUTTONS ...]

START_URL is the address of "<prefix>main.htm" (file:// or http://), BUTTONS
the names of the page buttons the bar must have, comma separated. With a
SHOT_DIR other than "-" the start page of the first page set opened from disk
is photographed before and after "Hide Index". One browser works through all
page sets. Prints one line per fault and exits 1 when there was one.
"""
import os
import sys
import tempfile
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

shots = sys.argv[1] if sys.argv[1] != '-' else ''
cases = [sys.argv[i:i + 3] for i in range(2, len(sys.argv) - 2, 3)]

# Button name -> page it loads.
PAGES = {'CALL': '.htm', 'XREF': 'xref.htm', 'NAME': 'names.htm', 'FILE': 'files.htm',
         'STAT': 'stat.htm', 'CLASS': 'class.htm', 'METRICS': 'oom.htm'}
faults = []


def fault(text):
    faults.append(text)
    print('FAULT: ' + text)


options = webdriver.ChromeOptions()
for arg in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--window-size=1200,800'):
    options.add_argument(arg)
profile = tempfile.TemporaryDirectory()
options.add_argument('--user-data-dir=' + profile.name)
options.binary_location = os.environ.get('CHROMIUM', '/usr/bin/chromium')
options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
driver = webdriver.Chrome(service=Service(os.environ.get('CHROMEDRIVER', '/usr/bin/chromedriver')),
                          options=options)
driver.set_page_load_timeout(20)


def wait_for(what, condition, seconds=10):
    """Polls condition() until it gives a true value; records a fault else."""
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.1).until(lambda d: condition())
    except TimeoutException:
        fault('timed out waiting for ' + what)
        return None


def enter(*path):
    """Switches into the frame path from the top; False when one is missing."""
    driver.switch_to.default_content()
    try:
        for name in path:
            driver.switch_to.frame(name)
    except WebDriverException:   # not there, or not loaded yet
        return False
    return True


def frame_tree():
    """{path of frame names: address} of every frame, read in one call."""
    tree = {}

    def walk(node, path):
        frame = node['frame']
        if path:
            tree[path] = frame['url'] + frame.get('urlFragment', '')
        for child in node.get('childFrames', []):
            walk(child, path + (child['frame'].get('name', ''),))

    walk(driver.execute_cdp_cmd('Page.getFrameTree', {})['frameTree'], ())
    return tree


def frame_names():
    return [path[0] for path in frame_tree() if len(path) == 1]


def location(*path):
    """The address of the document in the frame path, or None."""
    return frame_tree().get(path)


def page_of(url):
    return urllib.parse.urlsplit(url).path.rsplit('/', 1)[-1] if url else None


def shows(path, page, fragment=None):
    url = location(*path)
    if page_of(url) != page:
        return False
    return fragment is None or urllib.parse.urlsplit(url).fragment == fragment


def click(path, name):
    """Clicks the element named name (a button) in the frame path."""
    def found():
        return enter(*path) and driver.find_elements(By.NAME, name)
    elements = wait_for('%s in %s' % (name, '/'.join(path)), found)
    if not elements:
        return False
    elements[0].click()
    return True


def bar_buttons():
    if not enter('navig'):
        return []
    return driver.execute_script(
        'var names = [], inputs = document.getElementsByTagName("input");'
        'for (var i = 0; i < inputs.length; i++) names.push(inputs[i].name);'
        'return names')


def shot(name, from_disk):
    if shots and from_disk:
        driver.switch_to.default_content()
        path = os.path.join(shots, name)
        driver.save_screenshot(path)
        print('screenshot: ' + path)


def browse(start, prefix, buttons):
    global shots
    from_disk = start.startswith('file:')
    calltree = prefix + '.htm'
    index_path = ('content', 'display')

    # The start page: the index beside the calltree, the button bar below.
    driver.get(start)
    wait_for('the index frame', lambda: location('content', 'index'))
    wait_for('the calltree in the display frame', lambda: shows(index_path, calltree))
    if enter('content', 'index'):
        links = driver.find_elements(By.TAG_NAME, 'a')
        if not links:
            fault('the index frame lists no type')
    wait_for('the button bar', lambda: bar_buttons())
    if bar_buttons() != buttons + ['HIDE']:
        fault('button bar %s, expected %s' % (bar_buttons(), buttons + ['HIDE']))
    shot('start_disk.png', from_disk)

    # Each button loads its page into the display frame.
    for name in buttons:
        page = prefix + PAGES[name]
        if click(('navig',), name):
            wait_for('%s to load %s' % (name, page), lambda: shows(index_path, page))
        if frame_names() != ['content', 'navig']:
            fault('after %s the top frames are %s' % (name, frame_names()))

    # A names-page link moves the display frame to the type on the calltree.
    if click(('navig',), 'NAME'):
        wait_for('the names page', lambda: shows(index_path, prefix + 'names.htm'))
        enter(*index_path)
        targets = [a for a in driver.find_elements(By.CSS_SELECTOR, 'pre a[href]')
                   if '#n' in a.get_attribute('href') and not a.get_attribute('href').endswith('#n0')]
        if not targets:
            fault('the names page has no link into the calltree')
        else:
            link = targets[-1]
            anchor = urllib.parse.urlsplit(link.get_attribute('href')).fragment
            driver.execute_script('arguments[0].scrollIntoView()', link)
            link.click()
            if wait_for('the names link to %s' % anchor, lambda: shows(index_path, calltree, anchor)):
                enter(*index_path)
                # The anchor stands at the top of the frame, or as near as the
                # end of the page lets it.
                place = driver.execute_script(
                    'var a = document.getElementsByName(arguments[0]);'
                    'if (a.length != 1) return null;'
                    'var e = document.scrollingElement;'
                    'return [a[0].getBoundingClientRect().top, e.scrollTop + e.clientHeight >= e.scrollHeight - 2]',
                    anchor)
                if place is None:
                    fault('anchor %s is not defined once on the calltree' % anchor)
                elif not (-5 <= place[0] <= 40 or (place[0] > 0 and place[1])):
                    fault('the display frame does not show anchor %s at its top (%r)' % (anchor, place))

    # An index link loads the type into the display frame (its BASE TARGET).
    if enter('content', 'index'):
        links = driver.find_elements(By.TAG_NAME, 'a')
        if links:
            anchor = urllib.parse.urlsplit(links[0].get_attribute('href')).fragment
            links[0].click()
            wait_for('the index link to %s' % anchor, lambda: shows(index_path, calltree, anchor))

    # Hide Index: the page of the last button alone above the bar.
    if click(('navig',), 'XREF'):
        wait_for('the cross reference', lambda: shows(index_path, prefix + 'xref.htm'))
    if click(('navig',), 'HIDE'):
        wait_for('the page without index', lambda: frame_names() == ['display', 'navig'] and
                 shows(('display',), prefix + 'xref.htm'))
        wait_for('the Show Index button', lambda: bar_buttons() == buttons + ['SHOW'])
        shot('hidden_disk.png', from_disk)
        if from_disk:
            shots = ''
        # The buttons still load their pages, now into the only page frame.
        if click(('navig',), 'FILE'):
            wait_for('Files without index', lambda: shows(('display',), prefix + 'files.htm'))
        if click(('navig',), 'SHOW'):
            wait_for('the index again', lambda: frame_names() == ['content', 'navig'] and
                     location('content', 'index') and shows(index_path, prefix + 'files.htm'))
            wait_for('the Hide Index button', lambda: bar_buttons() == buttons + ['HIDE'])

    # A "view source" link opens the source file (from disk; a page served over
    # HTTP may not open file: addresses).
    if from_disk and click(('navig',), 'FILE'):
        wait_for('the files page', lambda: shows(index_path, prefix + 'files.htm'))
        enter(*index_path)
        views = [a for a in driver.find_elements(By.TAG_NAME, 'a') if a.text == 'view source']
        if not views:
            fault('the files page has no view source link')
        else:
            wanted = views[0].get_attribute('href')
            before = set(driver.window_handles)
            views[0].click()
            opened = wait_for('a window with the source',
                              lambda: [h for h in driver.window_handles if h not in before])
            if opened:
                driver.switch_to.window(opened[0])
                wait_for('the source file %s' % wanted, lambda: driver.current_url == wanted)
                body = driver.find_element(By.TAG_NAME, 'body').text
                path = urllib.parse.unquote(urllib.parse.urlsplit(wanted).path)
                with open(path, encoding='latin-1') as f:
                    if f.read().strip() != body.strip():
                        fault('the window does not show the text of %s' % path)
                driver.close()
                driver.switch_to.window(list(before)[0])


for start, prefix, buttons in cases:
    before = len(faults)
    browse(start, prefix, buttons.split(','))
    # No script failed on the way.
    for entry in driver.get_log('browser'):
        if entry.get('level') == 'SEVERE' and 'favicon' not in entry.get('message', ''):
            fault('browser: ' + entry.get('message', ''))
    print('%s: %d faults' % (start, len(faults) - before))

driver.quit()
sys.exit(1 if faults else 0)
